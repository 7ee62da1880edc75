/*
 * Keeps the Find box and the shared FindState in step. The constructor builds the widgets,
 * registers their captions, connects the signals and puts the box at the head of the view chain,
 * so a redraw asked of q_.view reaches the box first. The handlers write to q_.s.find directly or
 * through the routines of find.h; Draw copies that state back to the widgets. While Draw does so,
 * drawing_ is set, which keeps the value handlers from taking its changes for the user's.
 */
#include "definition/forms/frm_find.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "definition/find.h"
#include "frame/error_trap.h"
#include "frame/forms/controls.h"
#include "frame/forms/qt_text.h"

namespace velk::definition::forms {
namespace {

using frame::forms::ToQt;
using frame::forms::ToQtCaption;

constexpr const char* kForm = "frmFind";

// In these captions \< stands before the access key, and ToQtCaption writes it Qt's way: "Match
// c\<ase" becomes "Match c&ase".
QRadioButton* Option(const char* name, std::string_view caption, QWidget* parent) {
  auto* b = new QRadioButton(ToQtCaption(caption), parent);
  b->setObjectName(name);
  return b;
}

QLabel* Label(const char* name, std::string_view caption, QWidget* parent) {
  auto* l = new QLabel(ToQtCaption(caption), parent);
  l->setObjectName(name);
  return l;
}

// QPointer turns null when the label is destroyed, so a caption that arrives after that is
// dropped.
void RegisterLabel(frame::ObjectPaths& paths, const std::string& object, QLabel* label) {
  paths.Add(object + ".Caption", [w = QPointer<QLabel>(label)](std::string_view t) {
    if (w) w->setText(ToQtCaption(t));
  });
}

}  // namespace

// next_ takes q.view here, before the end of the constructor puts this box there. Read any later
// it would point to the box itself, and Redraw would call itself without end.
FrmFind::FrmFind(QueryScreens& q, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowStaysOnTopHint),
      q_(q),
      next_(q.view) {
  setObjectName(kForm);
  setModal(false);
  setWindowTitle("Find");
  lblPrompt = Label("lblPrompt", "Look \\<for: ", this);
  cboString = new QComboBox(this);
  cboString->setObjectName("cboString");
  cboString->setEditable(true);
  cboString->setInsertPolicy(QComboBox::NoInsert);
  cboString->setMinimumWidth(220);
  lblPrompt->setBuddy(cboString);
  // The selection stays visible when the box loses the focus.
  QPalette keep = cboString->lineEdit()->palette();
  for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText}) {
    keep.setColor(QPalette::Inactive, role, keep.color(QPalette::Active, role));
  }
  cboString->lineEdit()->setPalette(keep);
  cboString->lineEdit()->installEventFilter(this);
  lblopgTitle = Label("lblopgTitle", " Scope", this);
  auto* scope = new QFrame(this);
  scope->setObjectName("opgScope");
  scope->setFrameShape(QFrame::StyledPanel);
  optSvname = Option("optSvname", "\\<Short Variable Name", scope);
  optLvname = Option("optLvname", "\\<Long Variable Name", scope);
  optAll = Option("optAll", "\\<All", scope);
  // The button ids are the scope constants, so a toggled id can be stored as the scope unchanged
  // and Draw can look up the button by the scope.
  opgScope = new QButtonGroup(this);
  opgScope->addButton(optSvname, kScopeShortName);
  opgScope->addButton(optLvname, kScopeLongName);
  opgScope->addButton(optAll, kScopeAll);
  auto* options = new QVBoxLayout(scope);
  for (QRadioButton* b : {optSvname, optLvname, optAll}) options->addWidget(b);
  chkCase = new QCheckBox(ToQtCaption("Match c\\<ase"), this);
  chkCase->setObjectName("chkCase");
  cmdFind = new frame::forms::CmdStand("cmdFind", "Find \\<Next", this);
  cmdCancel = new frame::forms::CmdStand("cmdCancel", "\\<Cancel", this);

  auto* grid = new QGridLayout(this);
  grid->addWidget(lblPrompt, 0, 0);
  grid->addWidget(cboString, 0, 1, 1, 2);
  grid->addWidget(cmdFind, 0, 3);
  grid->addWidget(lblopgTitle, 1, 0, 1, 2);
  grid->addWidget(cmdCancel, 1, 3);
  grid->addWidget(scope, 2, 0, 1, 2);
  grid->addWidget(chkCase, 2, 2, Qt::AlignBottom);
  grid->setColumnStretch(1, 1);

  frame::ObjectPaths& paths = q_.p.paths;
  const std::string form = kForm;
  frame::forms::RegisterTitle(paths, form, this);
  RegisterLabel(paths, form + ".lblPrompt", lblPrompt);
  RegisterLabel(paths, form + ".lblopgTitle", lblopgTitle);
  frame::forms::RegisterCaption(paths, form + ".opgScope.optSvname", optSvname);
  frame::forms::RegisterCaption(paths, form + ".opgScope.optLvname", optLvname);
  frame::forms::RegisterCaption(paths, form + ".opgScope.optAll", optAll);
  frame::forms::RegisterCaption(paths, form + ".chkCase", chkCase);
  frame::forms::RegisterCaption(paths, form + ".cmdFind", cmdFind);
  frame::forms::RegisterCaption(paths, form + ".cmdCancel", cmdCancel);

  connect(cboString, &QComboBox::editTextChanged, this, [this](const QString& text) {
    if (drawing_) return;
    Guarded("cboString.InteractiveChange", [&] {
      // A letter Windows-1252 cannot hold is in no variable: the search then finds nothing.
      cboString_Change(q_, frame::forms::FromQt(text).value_or("\x7f"));
      // Read after cboString_Change has taken in the new text: two blanks leave the button grey,
      // "inc" enables it.
      cmdFind->setEnabled(q_.s.find.find_enabled);
    });
  });
  // A change of scope signals twice, once for the button going off and once for the one going on.
  // Only the second id is the new scope.
  connect(opgScope, &QButtonGroup::idToggled, this, [this](int id, bool on) {
    if (on && !drawing_) q_.s.find.scope = id;
  });
  connect(chkCase, &QCheckBox::toggled, this, [this](bool on) {
    if (!drawing_) q_.s.find.match_case = on;
  });
  connect(cmdFind, &QPushButton::clicked, this,
          [this] { Guarded("cmdFind.Click", [this] { frmFind_cmdFind_Click(q_); }); });
  connect(cmdCancel, &QPushButton::clicked, this,
          [this] { Guarded("cmdCancel.Click", [this] { hidefrmfind(q_); }); });
  // Enter in the search text presses Find Next, while it can be pressed, and only that: no
  // button of the box is pressed by Enter on its own account (eventFilter).
  for (QPushButton* b :
       {static_cast<QPushButton*>(cmdFind), static_cast<QPushButton*>(cmdCancel)}) {
    b->setAutoDefault(false);
    b->setDefault(false);
  }
  // Both the combo box and its line edit are watched, so Enter is caught whichever of them
  // receives the key press.
  cboString->installEventFilter(this);

  // Comes last, because Draw needs all the widgets and a redraw can reach the box from here on.
  q_.view = this;
  Draw();
}

FrmFind::~FrmFind() {
  // The old view is put back only while this box is still the head, so a view installed later is
  // not displaced.
  if (q_.view == this) q_.view = next_;
  q_.p.paths.RemoveForm(kForm);
}

// Exceptions end here, reported under the routine's name, since Qt does not support throwing
// through its signal dispatch.
void FrmFind::Guarded(const char* routine, const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    frame::ReportUntrapped(q_.p, e, routine);
  }
}

void FrmFind::Redraw(Part part) {
  // The replaced view goes first, so the box is shown, raised and given the focus after that
  // view's call has returned.
  if (next_ != nullptr) next_->Redraw(part);
  if (part == Part::kFind || part == Part::kAll) Draw();
}

void FrmFind::DetachYears() {
  if (next_ != nullptr) next_->DetachYears();
}

void FrmFind::AttachYears() {
  if (next_ != nullptr) next_->AttachYears();
}

void FrmFind::Draw() {
  const FindState& f = q_.s.find;
  drawing_ = true;
  const std::optional<std::string> shown = frame::forms::FromQt(cboString->currentText());
  // An equal text is not set again, which would disturb the cursor while the user types. When
  // FromQt gives nothing, the typed text stays too: the change handler passed on "\x7f" in its
  // place, and that must not overwrite it.
  if (shown && *shown != f.text) {
    cboString->setEditText(ToQt(f.text));
  }
  // button() returns null for an id that is not in the group; the current choice then stays.
  if (QAbstractButton* b = opgScope->button(f.scope)) b->setChecked(true);
  chkCase->setChecked(f.match_case);
  cmdFind->setEnabled(f.find_enabled);
  drawing_ = false;
  // Only the step from hidden to shown raises the box and takes the focus, so a redraw while it is
  // open leaves the active window alone.
  if (f.visible && !isVisible()) {
    show();
    raise();
    activateWindow();
    cboString->setFocus();
  } else if (!f.visible && isVisible()) {
    hide();
  }
}

// Visibility follows f.visible. If a close hid the window without changing the state, the next
// Draw would show it again.
void FrmFind::closeEvent(QCloseEvent* e) { e->ignore(); }

// The search box's whole text is selected when it gets the focus; Enter in it is Find Next.
bool FrmFind::eventFilter(QObject* watched, QEvent* e) {
  if ((watched == cboString || watched == cboString->lineEdit()) && e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      if (cmdFind->isEnabled()) cmdFind->click();
      // Enter is swallowed even when Find Next is grey, so it goes no further.
      return true;
    }
  }
  if (watched == cboString->lineEdit() && e->type() == QEvent::FocusIn) {
    // The filter runs before the line edit handles the focus event itself, so the selection waits
    // for the next turn of the event loop.
    QTimer::singleShot(0, cboString->lineEdit(), &QLineEdit::selectAll);
  }
  return QDialog::eventFilter(watched, e);
}

}  // namespace velk::definition::forms
