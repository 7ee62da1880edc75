#include "frame/commands.h"

#include <algorithm>

namespace velk::frame {

const std::array<CommandSlot, 22> kCommandSlots = {{
    {1, "mnuquery", "", {.pad = "mnuquery"}, true},
    {2, "mnuview", "", {.pad = "mnuview"}, true},
    {3, "cmdrestrict", "cmdrestrict", {.pad = "mnucmdrestrict"}, false},
    {4, "cmdorderby", "cmdorderby", {.pad = "mnucmdorderby"}, false},
    {5, "cmdbrowse", "cmdbrowse", {.popup = "browse", .bar = 1}, true},
    {6, "cmdchooselang", "CmdChooseLang", {.pad = "mnucmdchooselang"}, true},
    {7, "cmddatadir", "cmddatadir", {.pad = "mnucmddatadir"}, true},
    {8, "mnuhelp", "", {.pad = "mnucmdhelp"}, true},
    {9, "cmdopenquery", "cmdopenquery", {.popup = "query", .bar = 1}, true},
    {10, "cmdnewquery", "cmdnewquery", {.popup = "query", .bar = 2}, true},
    {11, "cmdsavequery", "cmdsavequery", {.popup = "query", .bar = 3}, false},
    {12, "cmdsaveasquery", "cmdsaveasquery", {.popup = "query", .bar = 4}, false},
    {13, "cmdquitsys", "cmdquitsys", {.popup = "query", .bar = 9}, true},
    {14, "cmdviewresults", "cmdviewresults", {.popup = "view", .bar = 1}, false},
    {15, "cmdpreview", "cmdPreview", {.popup = "view", .bar = 2}, false},
    {16, "cmdfind", "cmdFind", {.popup = "view", .bar = 3}, true},
    {17, "mnudelete", "", {.popup = "query", .bar = 5}, true},
    {18, "mnutables", "", {.pad = "mnucmdbrowse"}, true},
    {19, "mnuremove", "", {.popup = "browse", .bar = 2}, true},
    {20, "cmdhelp", "cmdhelp", {.popup = "help", .bar = 1}, true},
    {21, "mnuabout", "", {.popup = "help", .bar = 2}, true},
    {22, "mnuimport", "", {.popup = "query", .bar = 8}, false},
}};

const std::vector<MenuItem> kMenuItems = {
    {{.pad = "mnuquery"}, "\\<Query", "Alt+Q", "ALT+Q", "query", ""},
    {{.pad = "mnuview"}, "\\<View", "Alt+V", "ALT+V", "view", ""},
    {{.pad = "mnucmdrestrict"}, "\\<Restrict...", "Ctrl+R", "CTRL+R", "", "cmdrestrict"},
    {{.pad = "mnucmdorderby"}, "\\<Order by...", "Ctrl+Shift+O", "CTRL+SHIFT+O", "", "cmdorderby"},
    {{.pad = "mnucmdbrowse"}, "\\<Tables", "Alt+B", "ALT+B", "browse", ""},
    {{.pad = "mnucmdchooselang"}, "\\<French", "Ctrl+F", "CTRL+F", "", "cmdchooselang"},
    {{.pad = "mnucmddatadir"}, "\\<Data Directory", "Alt+D", "ALT+D", "", "cmddatadir"},
    {{.pad = "mnucmdhelp"}, "\\<Help", "Ctrl+H", "CTRL+H", "help", ""},
    {{.popup = "query", .bar = 1}, "\\<Open...", "Ctrl+O", "CTRL+O", "", "cmdopenquery"},
    {{.popup = "query", .bar = 2}, "\\<New...", "Ctrl+N", "CTRL+N", "", "cmdnewquery"},
    {{.popup = "query", .bar = 3}, "\\<Save", "Ctrl+S", "CTRL+S", "", "cmdsavequery"},
    {{.popup = "query", .bar = 4}, "Save \\<As...", "Ctrl+A", "CTRL+A", "", "cmdsaveasquery"},
    {{.popup = "query", .bar = 5}, "\\<Delete", "Ctrl+D", "CTRL+D", "", "mnudelete"},
    {{.popup = "query", .bar = 6}, "\\<Zip", "Ctrl+Z", "CTRL+Z", "", "mnuzip"},
    {{.popup = "query", .bar = 7}, "\\<Unzip", "Ctrl+U", "CTRL+U", "", "mnuunzip"},
    {{.popup = "query", .bar = 8}, "\\<Import Variables", "Ctrl+I", "CTRL+I", "", "mnuimport"},
    {{.popup = "query", .bar = 9}, "\\<Exit", "Ctrl+E", "CTRL+E", "", "cmdquitsys"},
    {{.popup = "view", .bar = 1},
     "\\<Results",
     "Ctrl+Shift+R",
     "CTRL+SHIFT+R",
     "",
     "cmdviewresults"},
    {{.popup = "view", .bar = 2},
     "\\<Selected Variables",
     "Ctrl+Shift+S",
     "CTRL+SHIFT+S",
     "",
     "cmdpreview"},
    {{.popup = "view", .bar = 3},
     "Search \\<Data Definitions",
     "Ctrl+Shift+D",
     "CTRL+SHIFT+D",
     "",
     "cmdfind"},
    {{.popup = "browse", .bar = 1}, "\\<Browse", "Ctrl+B", "CTRL+B", "", "cmdbrowse"},
    {{.popup = "browse", .bar = 2}, "\\<Remove", "Ctrl+Shift+M", "CTRL+SHIFT+M", "", "mnuremove"},
    {{.popup = "help", .bar = 1}, "\\<Help Topics", "", "", "", "cmdhelp"},
    {{.popup = "help", .bar = 2}, "\\<About VELKDRS", "", "", "", "mnuabout"},
};

const CommandSlot* FindCommandSlot(std::string_view key) {
  for (const auto& s : kCommandSlots) {
    if (s.key == key) return &s;
  }
  return nullptr;
}

const CommandSlot* FindCommandSlot(const MenuRef& entry) {
  for (const auto& s : kCommandSlots) {
    if (s.entry == entry) return &s;
  }
  return nullptr;
}

std::string_view PadOfPopup(std::string_view popup) {
  for (const auto& m : kMenuItems) {
    if (m.popup == popup) return m.ref.pad;
  }
  return {};
}

const MenuItem* FindMenuItem(const MenuRef& ref) {
  for (const auto& m : kMenuItems) {
    if (m.ref == ref) return &m;
  }
  return nullptr;
}

std::vector<ShortcutOwner> ShortcutOwners() {
  std::vector<ShortcutOwner> out;
  for (const auto& m : kMenuItems) {
    if (m.shortcut.empty()) continue;
    const bool taken = std::any_of(
        out.begin(), out.end(), [&](const ShortcutOwner& o) { return o.shortcut == m.shortcut; });
    if (!taken) out.push_back({m.shortcut, m.ref});
  }
  return out;
}

void CommandRegistry::SetClick(std::string_view key, Click click) {
  clicks_[std::string(key)] = std::move(click);
}

bool CommandRegistry::HasClick(std::string_view key) const {
  auto it = clicks_.find(key);
  return it != clicks_.end() && it->second;
}

bool CommandRegistry::RunClick(std::string_view key) const {
  auto it = clicks_.find(key);
  if (it == clicks_.end() || !it->second) return false;
  // A copy: the Click may replace itself (or the registry's map) while it runs.
  Click click = it->second;
  click();
  return true;
}

void CommandRegistry::AddButton(std::string_view key, Toggle toggle) {
  buttons_[std::string(key)].push_back(std::move(toggle));
}

void CommandRegistry::AddMenuEntry(const MenuRef& entry, Toggle toggle) {
  entries_[EntryName(entry)] = std::move(toggle);
}

bool CommandRegistry::button_on(std::string_view key) const {
  auto it = button_on_.find(key);
  return it == button_on_.end() || it->second;
}

void CommandRegistry::set_button_on(std::string_view key, bool on) {
  button_on_[std::string(key)] = on;
}

bool CommandRegistry::entry_on(const MenuRef& entry) const {
  auto it = entry_on_.find(EntryName(entry));
  return it == entry_on_.end() || it->second;
}

void CommandRegistry::set_entry_on(const MenuRef& entry, bool on) {
  entry_on_[EntryName(entry)] = on;
}

void CommandRegistry::set_forms_on(bool on) {
  forms_on_ = on;
  for (const auto& f : forms_) f(on);
}

void CommandRegistry::ShowButton(std::string_view key, bool on) const {
  auto it = buttons_.find(key);
  if (it == buttons_.end()) return;
  for (const auto& t : it->second) t(on);
}

void CommandRegistry::ShowEntry(const MenuRef& entry) const {
  auto it = entries_.find(EntryName(entry));
  if (it == entries_.end()) return;
  bool on = entry_on(entry);
  if (const MenuItem* m = FindMenuItem(entry); m != nullptr && !m->action.empty()) {
    on = on && HasClick(m->action);
  }
  it->second(on);
}

void CommandRegistry::Redraw() const {
  if (redraw_) redraw_();
}

std::string CommandRegistry::EntryName(const MenuRef& e) {
  return e.is_pad() ? std::string(e.pad) : std::string(e.popup) + "." + std::to_string(e.bar);
}

}  // namespace velk::frame
