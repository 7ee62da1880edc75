#include "frame/forms/main_window.h"

#include <QCloseEvent>
#include <QWidget>

#include "frame/error_trap.h"
#include "frame/quit.h"

namespace velk::frame::forms {

MainWindow::MainWindow() {
  setObjectName("FrsRetrieval");
  setWindowTitle(kMainCaption);
  auto* screen = new QWidget(this);
  screen->setObjectName("screen");
  setCentralWidget(screen);
}

void MainWindow::closeEvent(QCloseEvent* e) {
  if (program_ == nullptr) {
    e->accept();
    return;
  }
  bool may_close = true;
  try {
    may_close = MainWindowClosing(*program_);
  } catch (const std::exception& ex) {
    ReportUntrapped(*program_, ex, "cmdquitsys.Click");
    may_close = false;
  }
  if (may_close) {
    e->accept();
  } else {
    e->ignore();
  }
}

}  // namespace velk::frame::forms
