/*
 * Draws the About box from the state in About and passes the user's actions back to it. Redraw
 * copies the texts and brings the window in line with a_.visible. OK, Escape and the close button
 * end in frmAbout_cmdOK_Click rather than hiding the window themselves. The constructor enters the
 * window as a_.view and the destructor takes it out, so the About must outlive the window.
 */
#include "definition/forms/frm_about.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "frame/error_trap.h"
#include "frame/forms/controls.h"
#include "frame/forms/placement.h"
#include "frame/forms/qt_text.h"

namespace velk::definition::forms {
namespace {

using frame::forms::ToQt;
using frame::forms::ToQtCaption;

// CustomizeWindowHint drops the default title bar buttons, so only those named here are asked for.
constexpr Qt::WindowFlags kAboutFlags =
    Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

// The label pairs of the version block and of the contact block: caption, value.
constexpr std::string_view kVersionPairs[][2] = {{"lblVersion1", "lblVersion2"},
                                                 {"lblDaterelease1", "lblDaterelease2"},
                                                 {"lblCopyright1", "lblCopyright2"}};
constexpr std::string_view kContactPairs[][2] = {{"lblPhone1", "lblPhone2"},
                                                 {"lblTollfree1", "lblTollfree2"},
                                                 {"lblFax1", "lblFax2"},
                                                 {"lblInternet1", "lblInternet2"}};

// "lblFax1" gives "frmAbout.lblFax1.Caption", the key under which AboutProperty is asked for the
// text.
std::string CaptionPath(std::string_view control) {
  return "frmAbout." + std::string(control) + ".Caption";
}

}  // namespace

FrmAbout::FrmAbout(About& a, QWidget* main_window) : QWidget(main_window, kAboutFlags), a_(a) {
  setObjectName("frmAbout");
  // The labels come first: label() returns null for a name not yet in the map, and the grid below
  // would be handed that.
  for (std::string_view name : kAboutLabels) {
    auto* l = new QLabel(this);
    l->setObjectName(QString::fromLatin1(name.data(), static_cast<int>(name.size())));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    labels_.emplace(std::string(name), l);
  }
  Line1 = new QFrame(this);
  Line1->setObjectName("Line1");
  Line1->setFrameShape(QFrame::HLine);
  Line1->setFrameShadow(QFrame::Sunken);
  cmdOK = new frame::forms::CmdStand("cmdOK", "OK", this);
  cmdOK->setDefault(true);

  auto* grid = new QGridLayout(this);
  grid->setHorizontalSpacing(12);
  int row = 0;
  for (const auto& pair : kVersionPairs) {
    grid->addWidget(label(pair[0]), row, 0);
    grid->addWidget(label(pair[1]), row++, 1);
  }
  grid->addWidget(Line1, row++, 0, 1, 2);
  grid->addWidget(label("lblInquiries"), row++, 0, 1, 2);
  grid->addWidget(label("lblContact1"), row++, 0, 1, 2);
  grid->addWidget(label("lblContact2"), row++, 0, 1, 2);
  for (const auto& pair : kContactPairs) {
    grid->addWidget(label(pair[0]), row, 0);
    grid->addWidget(label(pair[1]), row++, 1);
  }
  grid->addWidget(cmdOK, row, 0, 1, 2, Qt::AlignHCenter);
  grid->setColumnStretch(1, 1);
  // The box follows its texts' size, in either language; the user does not resize it.
  grid->setSizeConstraint(QLayout::SetFixedSize);

  connect(cmdOK, &QPushButton::clicked, this, [this] {
    // Caught here because an exception must not pass through Qt's signal delivery.
    try {
      frmAbout_cmdOK_Click(a_);
    } catch (const std::exception& e) {
      frame::ReportUntrapped(a_.p, e, "frmAbout.cmdOK.Click");
    }
  });
  // Last, as Redraw needs the labels and the button in place.
  a_.view = this;
  Redraw();
}

FrmAbout::~FrmAbout() { a_.view = nullptr; }

QLabel* FrmAbout::label(std::string_view name) const {
  auto it = labels_.find(name);
  return it == labels_.end() ? nullptr : it->second;
}

void FrmAbout::Redraw() {
  setWindowTitle(ToQt(AboutProperty(a_, "frmAbout.Caption")));
  for (const auto& [name, l] : labels_) l->setText(ToQt(AboutProperty(a_, CaptionPath(name))));
  cmdOK->setText(ToQtCaption(AboutProperty(a_, CaptionPath("cmdOK"))));
  // Placed only on the change from hidden to shown, so new texts do not centre an open box again.
  // The size is settled first, as centring depends on it.
  if (a_.visible && !isVisible()) {
    adjustSize();
    frame::forms::CentreOnOwner(this);
    show();
    raise();
    activateWindow();
  } else if (!a_.visible && isVisible()) {
    hide();
  }
}

void FrmAbout::closeEvent(QCloseEvent* e) {
  // Ignored so that Qt does not close the window itself; it hides when About says so.
  e->ignore();
  frmAbout_cmdOK_Click(a_);
}

// Escape closes the box as its OK and its close button do.
void FrmAbout::keyPressEvent(QKeyEvent* e) {
  if (e->matches(QKeySequence::Cancel)) {
    e->accept();
    // Through click(), so that the error trap of the button covers Escape as well.
    cmdOK->click();
    return;
  }
  QWidget::keyPressEvent(e);
}

}  // namespace velk::definition::forms
