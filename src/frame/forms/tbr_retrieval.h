#pragma once
// The toolbar TbrRetrieval of the window set: its fourteen buttons in their groups, docked at the
// top of the main window, neither movable nor closable. A click goes through the command registry
// (PressButton), so a button whose command is disabled, or has nothing to run yet, does nothing.
// The buttons register their states with Program::commands and their captions and tooltips with
// Program::paths under "TbrRetrieval.<button>.Caption" and ".ToolTipText".

#include <QToolBar>
#include <map>
#include <string>

#include "frame/program.h"

class QToolButton;

namespace velk::frame::forms {

class TbrRetrieval : public QToolBar {
  Q_OBJECT
 public:
  // Pictures are read from the program directory's bmp folder. The program must outlive the
  // toolbar's use; registrations left behind do nothing once the buttons are gone.
  TbrRetrieval(Program& program, QWidget* parent = nullptr);
  ~TbrRetrieval() override;

  // A button by its name as the toolbar spells it ("cmdPreview"), nullptr for none.
  QToolButton* button(std::string_view name) const;

 private:
  Program& p_;
  std::map<std::string, QToolButton*, std::less<>> buttons_;
};

}  // namespace velk::frame::forms
