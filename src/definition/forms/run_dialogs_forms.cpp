/*
 * Builds two modeless dialog windows, draws them from one shared RunDialogs state and passes
 * clicks and focus changes on to its handlers. The constructors only lay out widgets and connect
 * signals; Draw fills in the captions, ticks and lists, and shows or hides the window as the state
 * says. A handler changes the state, and the logic reaches the windows again through
 * RunDialogsForms, which registers itself as the state's view. The RunDialogs object must
 * therefore outlive the forms.
 */
#include "definition/forms/run_dialogs_forms.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "frame/error_trap.h"
#include "frame/forms/controls.h"
#include "frame/forms/qt_text.h"

namespace velk::definition::forms {
namespace {

using frame::forms::FromQt;
using frame::forms::ToQt;
using frame::forms::ToQtCaption;

// Qt::Window keeps a dialog a window of its own even with a parent. CustomizeWindowHint drops the
// default title bar buttons, so only the title is asked for.
constexpr Qt::WindowFlags kDialogFlags =
    Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint;

// Stops exceptions derived from std::exception here, since they must not pass through Qt's event
// loop; `routine` is the name reported with the error.
void Guarded(frame::Program& p, const char* routine, const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    frame::ReportUntrapped(p, e, routine);
  }
}

QString Caption(const RunDialogs& d, const std::string& path) {
  return ToQtCaption(DialogProperty(d, path + ".Caption"));
}

template <typename W>
W* Named(QWidget* parent, const char* name) {
  auto* w = new W(parent);
  w->setObjectName(name);
  return w;
}

// Acts only on a change, so a redraw of an open dialog does not raise and activate it again.
void ShowOrHide(QWidget* w, bool visible) {
  if (visible && !w->isVisible()) {
    w->show();
    w->raise();
    w->activateWindow();
  } else if (!visible && w->isVisible()) {
    w->hide();
  }
}

}  // namespace

FrmOptions::FrmOptions(RunDialogs& d, QWidget* parent) : QWidget(parent, kDialogFlags), d_(d) {
  setObjectName("frmOptions");
  lblheader = Named<QLabel>(this, "lblheader");
  lblheader->setWordWrap(true);
  auto* layout = new QGridLayout(this);
  layout->addWidget(lblheader, 0, 0, 1, 2);
  int i = 0;
  for (const OutputOption& o : kOutputOptions) {
    auto* box = new QCheckBox(this);
    // The length is passed along, so the name needs no terminating null.
    box->setObjectName(QString::fromLatin1(o.control.data(), static_cast<int>(o.control.size())));
    // Fills downwards, four to a column below the header: option 5 lands in row 2, column 1. Rows
    // 5 and 6 hold the fixed boxes and buttons, so a ninth option would start a third column.
    layout->addWidget(box, 1 + i % 4, i / 4);
    // clicked fires for the user's clicks but not for setChecked, so Draw can set the boxes
    // without calling the logic back. The field is captured by value because the handler outlives
    // the loop.
    connect(box, &QCheckBox::clicked, this, [this, field = o.field](bool on) {
      Guarded(d_.p, "frmOptions.Click", [&] { SetOutputOption(d_, field, on); });
    });
    outputs.push_back(box);
    ++i;
  }
  chkWeight = Named<QCheckBox>(this, "chkWeight");
  chkOutofscope = Named<QCheckBox>(this, "chkOutofscope");
  layout->addWidget(chkWeight, 5, 0);
  layout->addWidget(chkOutofscope, 5, 1);
  cmdOK = new frame::forms::CmdStand("cmdOK", "\\<Submit", this);
  cmdCancel = new frame::forms::CmdStand("cmdCancel", "\\<Back", this);
  layout->addWidget(cmdOK, 6, 0, Qt::AlignRight);
  layout->addWidget(cmdCancel, 6, 1, Qt::AlignLeft);
  connect(chkWeight, &QCheckBox::clicked, this, [this](bool on) { d_.o.weight = on; });
  connect(chkOutofscope, &QCheckBox::clicked, this, [this](bool on) { d_.o.outofscope = on; });
  connect(cmdOK, &QPushButton::clicked, this,
          [this] { Guarded(d_.p, "cmdOK.Click", [this] { frmOptions_cmdOK_Click(d_); }); });
  connect(cmdCancel, &QPushButton::clicked, this,
          [this] { Guarded(d_.p, "cmdCancel.Click", [this] { frmOptions_cmdCancel_Click(d_); }); });
}

bool FrmOptions::event(QEvent* e) {
  // An activation while the state says hidden does not run the set-up.
  if (e->type() == QEvent::WindowActivate && d_.o.visible) {
    Guarded(d_.p, "frmOptions.GotFocus", [this] { frmOptions_GotFocus(d_); });
  }
  return QWidget::event(e);
}

// No close button of its own; one a window manager shows anyway does what Back does.
void FrmOptions::closeEvent(QCloseEvent* e) {
  // The window stays open here; it is hidden by Draw once the handler has cleared the visible
  // flag.
  e->ignore();
  if (d_.o.visible && isEnabled()) cmdCancel->click();
}

void FrmOptions::Draw() {
  setWindowTitle(ToQt(DialogProperty(d_, "frmOptions.Caption")));
  lblheader->setText(ToQt(DialogProperty(d_, "frmOptions.lblheader.Caption")));
  for (size_t i = 0; i < outputs.size(); ++i) {
    // Pairs by position: the constructor added the boxes in the order of kOutputOptions.
    const OutputOption& o = kOutputOptions[i];
    outputs[i]->setText(Caption(d_, "frmOptions." + std::string(o.control)));
    // Without the table there is nothing to read, and the boxes keep their last ticks.
    if (d_.p.session.Find("tblsyscf") != nullptr) {
      outputs[i]->setChecked(OutputOptionOn(d_, o.field));
    }
  }
  chkWeight->setText(Caption(d_, "frmOptions.chkWeight"));
  chkOutofscope->setText(Caption(d_, "frmOptions.chkOutofscope"));
  cmdOK->setText(Caption(d_, "frmOptions.cmdOK"));
  cmdCancel->setText(Caption(d_, "frmOptions.cmdCancel"));
  chkWeight->setChecked(d_.o.weight);
  chkOutofscope->setEnabled(d_.o.outofscope_enabled);
  chkOutofscope->setChecked(d_.o.outofscope);
  // Centred only on opening, so a redraw does not move a dialog the user has dragged. The size
  // must be settled first: 400x300 on a free 1920x1040 area at the origin goes to 760,370.
  if (d_.o.visible && !isVisible()) {
    adjustSize();
    if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
  }
  ShowOrHide(this, d_.o.visible);
}

FrmWeight::FrmWeight(RunDialogs& d, QWidget* parent)
    : QWidget(parent, kDialogFlags), d_(d), main_(parent) {
  setObjectName("frmWeight");
  lblDefaultwgt = Named<QLabel>(this, "lblDefaultwgt");
  lblDefaultval = Named<QLabel>(this, "lblDefaultval");
  lblChosenwgt = Named<QLabel>(this, "lblChosenwgt");
  lblChosenval = Named<QLabel>(this, "lblChosenval");
  lblOverride = Named<QLabel>(this, "lblOverride");
  lstWeight = Named<QListWidget>(this, "lstWeight");
  cmdChosen = new frame::forms::CmdStand("cmdChosen", "Use Chosen Weight", this);
  cmdDefault = new frame::forms::CmdStand("cmdDefault", "Use Default Weight", this);
  cmdBack = new frame::forms::CmdStand("cmdBack", "Back", this);
  auto* layout = new QGridLayout(this);
  layout->addWidget(lblDefaultwgt, 0, 0);
  layout->addWidget(lblDefaultval, 0, 1);
  layout->addWidget(lblChosenwgt, 1, 0);
  layout->addWidget(lblChosenval, 1, 1);
  layout->addWidget(lblOverride, 2, 0, 1, 3);
  layout->addWidget(lstWeight, 3, 0, 1, 3);
  layout->addWidget(cmdChosen, 4, 0);
  layout->addWidget(cmdDefault, 4, 1);
  layout->addWidget(cmdBack, 4, 2);
  connect(lstWeight, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    // Text that cannot be converted reaches the logic as an empty string.
    frmWeight_lstWeight_Click(d_, FromQt(item->text()).value_or(std::string()));
  });
  connect(cmdChosen, &QPushButton::clicked, this,
          [this] { Guarded(d_.p, "cmdChosen.Click", [this] { frmWeight_cmdChosen_Click(d_); }); });
  connect(cmdDefault, &QPushButton::clicked, this, [this] {
    Guarded(d_.p, "cmdDefault.Click", [this] { frmWeight_cmdDefault_Click(d_); });
  });
  connect(cmdBack, &QPushButton::clicked, this,
          [this] { Guarded(d_.p, "cmdBack.Click", [this] { frmWeight_cmdBack_Click(d_); }); });
}

bool FrmWeight::event(QEvent* e) {
  // When the logic hides the dialog the flag is already false, so the deactivation that follows is
  // not taken as a loss of focus.
  if (e->type() == QEvent::WindowDeactivate && d_.w.visible) frmWeight_LostFocus(d_);
  return QWidget::event(e);
}

void FrmWeight::closeEvent(QCloseEvent* e) {
  e->ignore();
  if (d_.w.visible && isEnabled()) cmdBack->click();
}

void FrmWeight::Draw() {
  setWindowTitle(ToQt(DialogProperty(d_, "frmWeight.Caption")));
  lblDefaultwgt->setText(Caption(d_, "frmWeight.lblDefaultwgt"));
  lblChosenwgt->setText(Caption(d_, "frmWeight.lblChosenwgt"));
  lblOverride->setText(Caption(d_, "frmWeight.lblOverride"));
  cmdChosen->setText(Caption(d_, "frmWeight.cmdChosen"));
  cmdDefault->setText(Caption(d_, "frmWeight.cmdDefault"));
  cmdBack->setText(Caption(d_, "frmWeight.cmdBack"));
  lblDefaultval->setText(ToQt(d_.w.default_weight));
  lblChosenwgt->setVisible(d_.w.chosen_shown);
  lblChosenval->setVisible(d_.w.chosen_shown);
  lblChosenval->setText(ToQt(d_.w.chosen));
  // The list is refilled only on opening; redraws while it is open leave it alone.
  if (d_.w.visible && !isVisible()) {
    QSignalBlocker block(lstWeight);
    // Read before clear, which resets it to -1. The position is kept, not the text.
    const int row = lstWeight->currentRow();
    lstWeight->clear();
    if (d_.p.session.Find("tblwgt") != nullptr) {
      for (const std::string& w : WeightList(d_)) lstWeight->addItem(ToQt(w));
    }
    lstWeight->setCurrentRow(row);  // the list keeps its selection
    // Beside the unit and type of analysis of the query screen beneath.
    const QPoint origin = main_ != nullptr ? main_->window()->geometry().topLeft() : QPoint();
    // With the main window's contents at 100,80 the dialog opens at 421,106; with no main window,
    // at 321,26.
    move(origin + QPoint(321, 26));
  }
  ShowOrHide(this, d_.w.visible);
}

RunDialogsForms::RunDialogsForms(RunDialogs& d, QWidget* main_window)
    : d_(d),
      options_(new FrmOptions(d, main_window)),
      weight_(new FrmWeight(d, main_window)),
      own_(main_window == nullptr) {
  // Registered only after both dialogs exist, since Redraw uses them.
  d_.view = this;
  options_->Draw();
  weight_->Draw();
}

RunDialogsForms::~RunDialogsForms() {
  // Detached first, so the logic holds no pointer to a view that is going away.
  d_.view = nullptr;
  // With a main window, Qt's parent ownership deletes the dialogs instead.
  if (own_) {
    delete options_;
    delete weight_;
  }
}

void RunDialogsForms::Redraw() {
  options_->Draw();
  weight_->Draw();
}

void RunDialogsForms::Busy(bool on) {
  if (on) {
    // Qt stacks override cursors, so each call with true needs one with false.
    QApplication::setOverrideCursor(Qt::BusyCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

}  // namespace velk::definition::forms
