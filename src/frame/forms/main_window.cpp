#include "frame/forms/main_window.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QWidget>

#include "frame/enabling.h"
#include "frame/error_trap.h"
#include "frame/forms/main_menu.h"
#include "frame/forms/tbr_retrieval.h"
#include "frame/quit.h"

namespace velk::frame::forms {

MainWindow::MainWindow() {
  setObjectName("FrsRetrieval");
  setWindowTitle(kMainCaption);
  auto* screen = new QWidget(this);
  screen->setObjectName("screen");
  setCentralWidget(screen);
}

void MainWindow::InstallFrame(Program& p) {
  frame_installed_ = true;
  if (toolbar_ == nullptr) {
    toolbar_ = new TbrRetrieval(p, this);
    addToolBar(Qt::TopToolBarArea, toolbar_);
  }
  p.services.build_menu = [this, &p] {
    delete menu_;
    menu_ = new MainMenu(p, this);
  };
  p.services.restore_menu = [this] {
    delete menu_;
    menu_ = nullptr;
    menuBar()->clear();
  };
}

void MainWindow::closeEvent(QCloseEvent* e) {
  if (program_ == nullptr) {
    e->accept();
    return;
  }
  if (frame_installed_ && program_->shutdown_hook && !program_->g.Gamenuflags[12]) {
    e->ignore();
    return;
  }
  bool may_close = false;
  RunReported(*program_, "cmdquitsys.Click", [&] { may_close = MainWindowClosing(*program_); });
  if (may_close) {
    e->accept();
  } else {
    e->ignore();
  }
}

}  // namespace velk::frame::forms
