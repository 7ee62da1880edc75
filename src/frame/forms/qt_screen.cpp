#include "frame/forms/qt_screen.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QStatusBar>

#include "frame/forms/file_dialog.h"
#include "frame/forms/frm_fat_error.h"
#include "frame/forms/qt_text.h"
#include "frame/forms/wait_window.h"

namespace velk::frame::forms {
namespace {

// A message box whose whole title shows and that, offering only Yes and No, takes only an answer:
// there Escape and the title bar's close button do nothing. (It takes the keyboard focus as every
// modal window does, GiveModalWindowsTheFocus.)
class CodedBox : public QMessageBox {
 public:
  CodedBox(QWidget* owner, bool answer_only) : QMessageBox(owner), answer_only_(answer_only) {}

  void FitTitle() {
    QFont bold = font();
    bold.setBold(true);
    // The title bar also holds the window's icon and its buttons.
    const int wanted = QFontMetrics(bold).horizontalAdvance(windowTitle()) + 140;
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
      grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                    grid->rowCount(), 0, 1, grid->columnCount());
    }
  }

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    if (answer_only_ && e->matches(QKeySequence::Cancel)) {
      e->accept();
      return;
    }
    QMessageBox::keyPressEvent(e);
  }
  void closeEvent(QCloseEvent* e) override {
    if (answer_only_ && clickedButton() == nullptr) {
      e->ignore();
      return;
    }
    QMessageBox::closeEvent(e);
  }

 private:
  bool answer_only_;
};

}  // namespace

QtScreen::QtScreen(QWidget* main_window)
    : main_(main_window), status_(new FrmStatus(main_window)) {}

int QtScreen::ShowMessage(const MessageBox& box) {
  CodedBox m(Owner(), box.buttons == Buttons::kYesNo);
  m.setObjectName(QString::fromStdString(box.code));
  m.setWindowTitle(ToQt(box.title));
  m.setText(ToQt(box.text));
  switch (box.icon) {
    case Icon::kStop:
      m.setIcon(QMessageBox::Critical);
      break;
    case Icon::kInformation:
      m.setIcon(QMessageBox::Information);
      break;
    case Icon::kQuestion:
      m.setIcon(QMessageBox::Question);
      break;
    case Icon::kExclamation:
      m.setIcon(QMessageBox::Warning);
      break;
  }
  switch (box.buttons) {
    case Buttons::kOk:
      m.setStandardButtons(QMessageBox::Ok);
      m.setEscapeButton(QMessageBox::Ok);
      break;
    case Buttons::kYesNo:
      // No escape button: the box waits for Yes or No.
      m.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      break;
    case Buttons::kOkCancel:
      // Closing the box without a button counts as Cancel.
      m.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      m.setEscapeButton(QMessageBox::Cancel);
      break;
  }
  m.FitTitle();
  m.exec();
  auto* clicked = m.clickedButton();
  switch (clicked ? m.standardButton(clicked) : QMessageBox::NoButton) {
    case QMessageBox::Yes:
      return kAnswerYes;
    case QMessageBox::No:
      return kAnswerNo;
    case QMessageBox::Ok:
      return kAnswerOk;
    default:
      return box.buttons == Buttons::kOk ? kAnswerOk : kAnswerCancel;
  }
}

void QtScreen::ShowWaitWindow(std::string_view text) {
  WaitWindow w(Owner(), ToQt(text));
  w.exec();
}

void QtScreen::ShowStatus(std::string_view title, std::string_view text) {
  status_->ShowMessage(ToQt(title), ToQt(text), placement_);
}

void QtScreen::HideStatus() { status_->hide(); }

bool QtScreen::StatusVisible() const { return status_->isVisible(); }

std::optional<std::string> QtScreen::GetDirectory(std::string_view start, std::string_view prompt) {
  QString from = ToQt(start);
  for (;;) {
    QString dir = QFileDialog::getExistingDirectory(
        Owner(), ToQt(prompt), from, QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    if (dir.isEmpty()) return std::nullopt;
    if (auto text = FromQt(dir)) {
      if (text->empty() || text->back() != '/') *text += '/';
      return text;
    }
    // The settings and every table keep Windows-1252 texts: such a name could not be stored.
    WarnUnkeepableName(Owner(), ToQt(prompt), true);
    from = dir;
  }
}

std::optional<std::string> QtScreen::GetFile(const FileDialog& dialog) {
  return RunFileDialog(Owner(), dialog);
}

bool QtScreen::ShowFatalError(const FatalError& error) {
  FrmFatError w(Owner(), error);
  return w.exec() == QDialog::Accepted;
}

void QtScreen::SizeMainWindow(int width, int height) {
  if (main_ != nullptr) main_->resize(width, height);
}

void QtScreen::ClearStatusBar() {
  if (main_ == nullptr) return;
  // Looked for, not asked of the window: asking would give the window a status bar it never had.
  if (auto* bar = main_->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly)) {
    bar->clearMessage();
  }
}

}  // namespace velk::frame::forms
