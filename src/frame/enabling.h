#pragma once
// Command enabling: the operations through which the program switches its commands, and the way
// every button, menu entry and shortcut reaches a command. Each switch sets the slot of
// Gamenuflags, the toolbar button (View Results also the query screen's Submit button) and the menu
// entry together; none but the operations named so redraws the menu bar.
//
// What the screen shows: a button is enabled while its state is on and its command has a Click; a
// menu entry while its state is on and (for an entry that runs a command) the command has a Click.
// A bar is reachable only while its pad is enabled.

#include <string_view>

#include "frame/commands.h"
#include "frame/program_fwd.h"

namespace velk::frame {

// The toolbar as created: Save, Save As, Restrict and Order disabled, every other button enabled.
void ToolbarCreated(Program& p);
// The menu as built: every entry enabled.
void MenuBuilt(Program& p);

// Slots 1 to 21 to their defaults; slot 22 keeps its value. Shows nothing: Load runs it right
// after the menu is built, and the new-query reset brings the entries in line.
void initmenuflags(Program& p);
// Switches a command by its key; a key that has no slot changes nothing.
void disabletoolbutton(Program& p, std::string_view cobjname);
void enabletoolbutton(Program& p, std::string_view cobjname);
// Shows every entry's current state at once.
void RedrawMenuBar(Program& p);
// Shows every button's and every entry's state: after Clicks were registered or widgets added.
void ShowCommandStates(Program& p);

void variableschosen(Program& p);
void novariableschosen(Program& p);
void changed(Program& p, bool lchanged);
// After prompts were set (each setting leaves its entry enabled): disables again the entry of every
// false slot. Changes no slot and no button.
void resetmenu(Program& p);
void disableforms(Program& p);
void enableforms(Program& p);

// The state the screen shows (see above).
bool ButtonEnabled(const Program& p, std::string_view key);
bool EntryEnabled(const Program& p, const MenuRef& entry);

// A click on a toolbar button: runs the command's Click while the button is enabled. True when it
// ran. Errors of the Click while the trap is off go to the program's error report.
bool PressButton(Program& p, std::string_view key);
// A choice of a menu entry that runs a command (a pad that opens a popup runs nothing): runs the
// command's Click while the entry and its pad are enabled, whatever the button's state.
bool ChooseMenuEntry(Program& p, const MenuRef& entry);
// A shortcut ("Ctrl+R"): the entry that owns it (ShortcutOwners). Returns that entry for a pad
// that opens a popup while it is enabled (the screen opens the popup), else nothing.
const MenuItem* PressShortcut(Program& p, std::string_view shortcut, bool* ran = nullptr);

}  // namespace velk::frame
