#pragma once
// The main menu on the main window's menu bar: the pads, their popups and bars as the command
// table lists them, with their English prompts and shortcut labels. Every choice goes through the
// command registry (ChooseMenuEntry), and every shortcut is bound once, to the entry that owns it
// (ShortcutOwners), so that a disabled entry stays inert through every path. The entries register
// their states with Program::commands and their prompts with Program::paths (pads by name, bars
// by popup and number).
//
// The standard menu bar is the main window's own, empty: building replaces its pads with these,
// removing puts back the empty bar.

#include <QObject>
#include <map>
#include <string>
#include <vector>

#include "frame/program.h"

class QAction;
class QMainWindow;
class QMenu;
class QShortcut;

namespace velk::frame::forms {

class MainMenu : public QObject {
  Q_OBJECT
 public:
  // Builds the menu on `window`'s menu bar. The program must outlive the menu.
  MainMenu(Program& program, QMainWindow* window);
  ~MainMenu() override;

  // The action of a pad (by name) or of a bar (by popup and number); nullptr for none.
  QAction* pad(std::string_view name) const;
  QAction* bar(std::string_view popup, int number) const;
  QMenu* popup(std::string_view name) const;
  // The shortcut objects, by key text ("Ctrl+R").
  QShortcut* shortcut(std::string_view key) const;

 private:
  void SetPrompt(QAction* action, const MenuRef& ref, std::string_view prompt);
  // Alt shortcuts that a pad's access letter already gives are left to the menu bar.
  void SyncAltShortcuts();

  Program& p_;
  QMainWindow* window_;
  std::map<std::string, QAction*, std::less<>> pads_;
  std::map<std::string, QMenu*, std::less<>> popups_;
  std::map<std::string, std::vector<QAction*>, std::less<>> bars_;
  std::map<std::string, QShortcut*, std::less<>> shortcuts_;
};

}  // namespace velk::frame::forms
