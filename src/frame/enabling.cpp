/*
 * Keeps a command's slot in Gamenuflags, its toolbar button and its menu entry in step, and lets a
 * command run only while the path to it is enabled. Switching goes through Switch, which finds the
 * command's slot by key and sets all three; the query-state operations are lists of such switches
 * followed by a menu redraw. Running goes the other way: PressButton, ChooseMenuEntry and
 * PressShortcut ask ButtonEnabled or EntryEnabled first and then call the Click through
 * RunGuarded.
 */
#include "frame/enabling.h"

#include <string>

#include "frame/error_trap.h"
#include "frame/program.h"

namespace velk::frame {

namespace {

constexpr std::string_view kSaveKey = "cmdsavequery";

// Slots count from 1 and the array from 0, so slot 22 is element 21.
bool& Slot(Program& p, const CommandSlot& s) { return p.g.Gamenuflags[s.slot - 1]; }

// The state is stored before the button is shown, because ButtonEnabled reads it back. Switching
// Save on also marks the query as changed; switching it off leaves that mark, so callers that mean
// "nothing to save" clear it themselves.
void SetButton(Program& p, std::string_view key, bool on) {
  p.commands.set_button_on(key, on);
  if (key == kSaveKey) {
    p.save_button_enabled = on;
    if (on) p.unsaved_changes = true;
  }
  p.commands.ShowButton(key, ButtonEnabled(p, key));
}

void SetEntry(Program& p, const MenuRef& entry, bool on) {
  p.commands.set_entry_on(entry, on);
  p.commands.ShowEntry(entry);
}

void Switch(Program& p, std::string_view key, bool on) {
  const CommandSlot* s = FindCommandSlot(key);
  if (s == nullptr) return;
  if (!s->button.empty()) SetButton(p, s->key, on);
  SetEntry(p, s->entry, on);
  Slot(p, *s) = on;
}

void RunGuarded(Program& p, std::string_view key) {
  RunReported(p, std::string(key) + ".Click", [&] { p.commands.RunClick(key); });
}

}  // namespace

void ToolbarCreated(Program& p) {
  for (const auto& s : kCommandSlots) {
    if (s.button.empty()) continue;
    const bool off = s.key == "cmdsavequery" || s.key == "cmdsaveasquery" ||
                     s.key == "cmdrestrict" || s.key == "cmdorderby";
    SetButton(p, s.key, !off);
  }
}

void MenuBuilt(Program& p) {
  for (const auto& m : kMenuItems) SetEntry(p, m.ref, true);
}

void initmenuflags(Program& p) {
  for (const auto& s : kCommandSlots) {
    if (s.slot <= 21) Slot(p, s) = s.default_on;
  }
}

void disabletoolbutton(Program& p, std::string_view cobjname) { Switch(p, cobjname, false); }
void enabletoolbutton(Program& p, std::string_view cobjname) { Switch(p, cobjname, true); }

void RedrawMenuBar(Program& p) {
  for (const auto& m : kMenuItems) p.commands.ShowEntry(m.ref);
  p.commands.Redraw();
}

void ShowCommandStates(Program& p) {
  for (const auto& s : kCommandSlots) {
    if (!s.button.empty()) p.commands.ShowButton(s.key, ButtonEnabled(p, s.key));
  }
  RedrawMenuBar(p);
}

// Enabling cmdsavequery here also sets unsaved_changes, through SetButton.
void variableschosen(Program& p) {
  for (const char* k : {"cmdsavequery", "cmdorderby", "cmdrestrict", "mnuview", "cmdviewresults",
                        "cmdpreview", "cmdsaveasquery"}) {
    enabletoolbutton(p, k);
  }
  RedrawMenuBar(p);
}

// mnuview is not in this list, so the View pad stays enabled once variableschosen has switched it
// on.
void novariableschosen(Program& p) {
  for (const char* k : {"cmdsavequery", "cmdsaveasquery", "cmdorderby", "cmdrestrict",
                        "cmdviewresults", "cmdpreview"}) {
    disabletoolbutton(p, k);
  }
  p.unsaved_changes = false;
  enabletoolbutton(p, "cmdopenquery");
  enabletoolbutton(p, "cmdnewquery");
  RedrawMenuBar(p);
}

void changed(Program& p, bool lchanged) {
  for (const char* k : {"cmdsavequery", "cmdsaveasquery"}) Switch(p, k, lchanged);
  if (!lchanged) p.unsaved_changes = false;
  RedrawMenuBar(p);
}

void resetmenu(Program& p) {
  for (const auto& s : kCommandSlots) {
    if (!Slot(p, s)) SetEntry(p, s.entry, false);
  }
}

void disableforms(Program& p) { p.commands.set_forms_on(false); }
void enableforms(Program& p) { p.commands.set_forms_on(true); }

bool ButtonEnabled(const Program& p, std::string_view key) {
  // Save's state is read from the program's own flag, which SetButton keeps equal to the
  // registry's.
  const bool on = key == kSaveKey ? p.save_button_enabled : p.commands.button_on(key);
  return on && p.commands.HasClick(key);
}

bool EntryEnabled(const Program& p, const MenuRef& entry) {
  const MenuItem* m = FindMenuItem(entry);
  if (m == nullptr || !p.commands.entry_on(entry)) return false;
  if (!m->action.empty() && !p.commands.HasClick(m->action)) return false;
  // A bar asks for its pad as well, and a pad ends the recursion: with the query pad off, bar 6 of
  // query is disabled whatever its own state.
  if (!entry.is_pad()) return EntryEnabled(p, MenuRef{.pad = PadOfPopup(entry.popup)});
  return true;
}

bool PressButton(Program& p, std::string_view key) {
  if (!ButtonEnabled(p, key)) return false;
  RunGuarded(p, key);
  return true;
}

bool ChooseMenuEntry(Program& p, const MenuRef& entry) {
  const MenuItem* m = FindMenuItem(entry);
  if (m == nullptr || m->action.empty() || !EntryEnabled(p, entry)) return false;
  RunGuarded(p, m->action);
  return true;
}

const MenuItem* PressShortcut(Program& p, std::string_view shortcut, bool* ran) {
  // Cleared first, so ran is false on each path that runs nothing, including the one that returns
  // a popup's pad.
  if (ran != nullptr) *ran = false;
  for (const auto& o : ShortcutOwners()) {
    if (o.shortcut != shortcut) continue;
    const MenuItem* m = FindMenuItem(o.entry);
    if (!m->popup.empty()) return EntryEnabled(p, o.entry) ? m : nullptr;
    const bool did = ChooseMenuEntry(p, o.entry);
    if (ran != nullptr) *ran = did;
    return nullptr;
  }
  return nullptr;
}

}  // namespace velk::frame
