#pragma once
// The main application window: it carries the window set's forms, the toolbar and the menu.
// Closing it runs the shut-down hook (the quit command); the window closes only when the quit goes
// through. Once the frame's commands are installed, a close request while the quit command is
// disabled (a run, the browse window, the output options) is ignored, so the work in progress is
// not torn down under it.

#include <QMainWindow>

#include "frame/program.h"

class QToolBar;

namespace velk::frame::forms {

inline constexpr const char* kMainCaption = "VELK Data Retrieval System";

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  MainWindow();
  // The program whose quit command closing runs; until then closing is allowed.
  void Attach(Program* program) { program_ = program; }
  // The toolbar at once, and the hooks of Load and Unload that build and remove the menu. Call
  // before the window set's Load (forms/install.h does).
  void InstallFrame(Program& program);
  QToolBar* toolbar() const { return toolbar_; }
  QObject* menu() const { return menu_; }

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  Program* program_ = nullptr;
  QToolBar* toolbar_ = nullptr;
  QObject* menu_ = nullptr;
  bool frame_installed_ = false;
};

}  // namespace velk::frame::forms
