#include "frame/forms/tbr_retrieval.h"

#include <QAction>
#include <QIcon>
#include <QPixmap>
#include <QPointer>

#include "frame/enabling.h"
#include "frame/forms/controls.h"
#include "frame/forms/qt_text.h"
#include "frame/text.h"

namespace velk::frame::forms {

namespace {

struct Member {
  const char* name;     // nullptr: a separator
  const char* key;      // the command's key
  const char* picture;  // file of the bmp folder; nullptr for a text button
  const char* caption;
  const char* tooltip;
};

constexpr Member kSeparator{nullptr, nullptr, nullptr, nullptr, nullptr};

const Member kMembers[] = {
    kSeparator,
    kSeparator,
    {"cmdquitsys", "cmdquitsys", "exit.bmp", "", "Quit"},
    kSeparator,
    {"cmdopenquery", "cmdopenquery", "open.bmp", "", "Open Query"},
    {"cmdsavequery", "cmdsavequery", "save.bmp", "", "Save a Query"},
    {"cmdsaveasquery", "cmdsaveasquery", "saveas.bmp", "", "Save Query as"},
    {"cmdnewquery", "cmdnewquery", "new.bmp", "", "Create New Query"},
    kSeparator,
    {"cmdviewresults", "cmdviewresults", "view.bmp", "", "View Results"},
    {"cmdPreview", "cmdpreview", "preview.bmp", "", "View Selected Variables"},
    {"cmdFind", "cmdfind", "find.bmp", "", "Search Data Definitions"},
    kSeparator,
    {"cmdrestrict", "cmdrestrict", nullptr, "Restrict", "Subset the query request"},
    {"cmdorderby", "cmdorderby", nullptr, "Order", "Order the query request"},
    kSeparator,
    {"CmdChooseLang", "cmdchooselang", nullptr, "French", "Change the language to French"},
    kSeparator,
    {"cmdhelp", "cmdhelp", "help.bmp", "", "Help"},
    kSeparator,
    {"cmddatadir", "cmddatadir", nullptr, "Data dir.", "Location of data "},
    kSeparator,
    kSeparator,
    {"cmdbrowse", "cmdbrowse", nullptr, "Browse", "Browse a table"},
};

}  // namespace

TbrRetrieval::TbrRetrieval(Program& program, QWidget* parent) : QToolBar(parent), p_(program) {
  setObjectName("TbrRetrieval");
  setWindowTitle(QString());
  setMovable(false);
  setFloatable(false);
  setContextMenuPolicy(Qt::PreventContextMenu);
  toggleViewAction()->setVisible(false);
  toggleViewAction()->setEnabled(false);
  // All fourteen buttons and their gaps fit the main window's 640 pixels in both languages.
  setIconSize(QSize(16, 16));
  setStyleSheet(
      QStringLiteral("QToolBar { spacing: 1px; } QToolBar::separator { width: 5px; } "
                     "QToolButton { padding: 1px 2px; margin: 0px; min-width: 0px; }"));

  const engine::fs::Path bmp = p_.systemdir() / "bmp";
  for (const Member& m : kMembers) {
    if (m.name == nullptr) {
      addSeparator();
      continue;
    }
    auto* b = new ToolButton(m.name, this);
    const std::string key = m.key;
    if (m.picture != nullptr) {
      const engine::fs::Path file = engine::fs::Resolve(bmp / m.picture);
      b->setIcon(QIcon(QPixmap(QString::fromStdString(file.string()))));
      b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    } else {
      b->setText(ToQtCaption(m.caption));
      b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    b->setToolTip(ToQt(m.tooltip));
    addWidget(b);
    buttons_[m.name] = b;
    connect(b, &QToolButton::clicked, this, [this, key] { PressButton(p_, key); });
    // The registrations may outlive the button (the program ends after its window).
    QPointer<QToolButton> guard(b);
    p_.commands.AddButton(key, [guard](bool on) {
      if (guard) guard->setEnabled(on);
    });
    const std::string object = std::string("TbrRetrieval.") + m.name;
    p_.paths.Add(object + ".Caption", [guard](std::string_view t) {
      // A picture button shows no caption.
      if (guard && guard->toolButtonStyle() != Qt::ToolButtonIconOnly) {
        guard->setText(ToQtCaption(t));
      }
    });
    p_.paths.Add(object + ".ToolTipText", [guard](std::string_view t) {
      if (guard) guard->setToolTip(ToQt(t));
    });
  }
  ToolbarCreated(p_);
}

TbrRetrieval::~TbrRetrieval() = default;

QToolButton* TbrRetrieval::button(std::string_view name) const {
  auto it = buttons_.find(name);
  return it == buttons_.end() ? nullptr : it->second;
}

}  // namespace velk::frame::forms
