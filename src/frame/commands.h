#pragma once
// The command registry: the commands of the toolbar and the main menu, the 22 slots of
// Gamenuflags that say which are enabled, and everything that shows or runs a command. The toolbar,
// the menu entries and their shortcuts all reach a command through this registry, so that a
// disabled entry does nothing whichever way it is reached.
//
// Logic only: the screen side registers toggles (a button, a menu entry, the Submit button of the
// query screen) and the menu bar's redraw; the subsystems register the Clicks of their commands by
// key. A command whose Click is not registered has nothing to run yet: its button and its menu
// entry are shown disabled whatever its slot says, and pressing it does nothing. Slots keep their
// own meaning either way (they are the state the program's operations read and switch).
//
// Keys are lower case: the toolbar button's name for a command that has one ("cmdpreview"), a name
// beginning with "mnu" for one that lives only in the menu ("mnuimport"). Query > Zip and
// Query > Unzip have no slot; their Clicks are registered under "mnuzip" and "mnuunzip".

#include <array>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace velk::frame {

// A menu entry: a pad of the menu bar (popup empty) or bar `bar` (from 1) of a popup.
struct MenuRef {
  std::string_view pad{};
  std::string_view popup{};
  int bar = 0;
  bool is_pad() const { return popup.empty(); }
  friend bool operator==(const MenuRef& a, const MenuRef& b) {
    return a.pad == b.pad && a.popup == b.popup && a.bar == b.bar;
  }
};

struct CommandSlot {
  int slot;                 // 1 to 22
  std::string_view key;     // lower case
  std::string_view button;  // the toolbar button's name as the toolbar spells it; empty for none
  MenuRef entry;
  bool default_on;  // initmenuflags' value; slot 22 is not set by it
};
extern const std::array<CommandSlot, 22> kCommandSlots;
// The slot of a key (exact match), else nullptr.
const CommandSlot* FindCommandSlot(std::string_view key);
// The slot of a menu entry, else nullptr (Zip, Unzip).
const CommandSlot* FindCommandSlot(const MenuRef& entry);

// The menu as built: pads left to right, then the bars of each popup.
struct MenuItem {
  MenuRef ref;
  std::string_view prompt;    // English, with the "\<" access-key marker
  std::string_view shortcut;  // Qt's portable key text ("Ctrl+R"); empty for none
  std::string_view label;     // shown beside a bar's prompt
  std::string_view popup;     // a pad that opens this popup; empty for one that acts
  std::string_view action;    // the key of the command it runs; empty for a pad with a popup
};
extern const std::vector<MenuItem> kMenuItems;
// The pads that open each popup.
std::string_view PadOfPopup(std::string_view popup);
const MenuItem* FindMenuItem(const MenuRef& ref);

// The entry each shortcut reaches. Every entry has a key of its own, so a key reaches the entry
// that shows it; where the menu's letters collided (R, O, S, D) the Query pad's entries and the
// pad Restrict... keep the plain key and the others take Shift with the same letter (Tables >
// Remove, whose R is taken twice, takes Ctrl+Shift+M). Should two entries ever share a key, it
// goes to the entry defined first (the pads left to right, then the popups in the order of their
// pads). Each shortcut is bound once.
struct ShortcutOwner {
  std::string_view shortcut;
  MenuRef entry;
};
std::vector<ShortcutOwner> ShortcutOwners();

class CommandRegistry {
 public:
  using Toggle = std::function<void(bool enabled)>;
  using Click = std::function<void()>;

  // --- the subsystems: what a command runs ---
  void SetClick(std::string_view key, Click click);
  bool HasClick(std::string_view key) const;
  // Runs a command's Click, whatever its state; false when there is none.
  bool RunClick(std::string_view key) const;

  // --- the screen side ---
  // A widget that shows the state of a command (its toolbar button, the Submit button); several may
  // share a key.
  void AddButton(std::string_view key, Toggle toggle);
  void AddMenuEntry(const MenuRef& entry, Toggle toggle);
  void SetMenuRedraw(std::function<void()> redraw) { redraw_ = std::move(redraw); }
  // The query screens and the browse window, enabled together (disableforms, enableforms).
  void AddForm(Toggle toggle) { forms_.push_back(std::move(toggle)); }

  // --- state ---
  // The enabled state of a toolbar button by key (the Save button's lives in Program, not here).
  bool button_on(std::string_view key) const;
  void set_button_on(std::string_view key, bool on);
  // The enabled state of a menu entry as the menu has it.
  bool entry_on(const MenuRef& entry) const;
  void set_entry_on(const MenuRef& entry, bool on);
  bool forms_on() const { return forms_on_; }
  void set_forms_on(bool on);

  // Shows a button's state (its own state, and its Click) on every widget of its key.
  void ShowButton(std::string_view key, bool on) const;
  // Shows an entry's state on its widget.
  void ShowEntry(const MenuRef& entry) const;
  void Redraw() const;

 private:
  static std::string EntryName(const MenuRef& e);
  std::map<std::string, Click, std::less<>> clicks_;
  std::map<std::string, std::vector<Toggle>, std::less<>> buttons_;
  std::map<std::string, Toggle, std::less<>> entries_;
  std::map<std::string, bool, std::less<>> button_on_;
  std::map<std::string, bool, std::less<>> entry_on_;
  std::function<void()> redraw_;
  std::vector<Toggle> forms_;
  bool forms_on_ = true;
};

}  // namespace velk::frame
