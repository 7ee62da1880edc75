#pragma once
// The main application window: it carries the window set's forms, and will carry the toolbar and
// the menu. Closing it runs the shut-down hook (the quit command); the window closes only when the
// quit goes through.

#include <QMainWindow>

#include "frame/program.h"

namespace velk::frame::forms {

inline constexpr const char* kMainCaption = "VELK Data Retrieval System";

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  MainWindow();
  // The program whose quit command closing runs; until then closing is allowed.
  void Attach(Program* program) { program_ = program; }

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  Program* program_ = nullptr;
};

}  // namespace velk::frame::forms
