#pragma once
// The program context: the window set FrsRetrieval with everything it owns. One Program exists per
// run; it owns the engine session (every open table, in work areas shared by all screens), the
// global state, the error trap and the window set's properties, and it reaches the user only
// through the Screen it is given. Operations are free functions taking the Program (messages.h,
// error_trap.h, data_dir.h, ...).
//
// The session's default directory is the program's directory (the process never changes its working
// directory), and expressions see the globals through the session's variable resolver.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/fs/fs.h"
#include "engine/session/session.h"
#include "frame/clock.h"
#include "frame/commands.h"
#include "frame/globals.h"
#include "frame/object_paths.h"
#include "frame/screen.h"

namespace velk::frame {

// The error trap: armed or off. While armed, an engine error raised by a risky step goes to the
// handler faterror and the caller goes on with its next step (error_trap.h).
struct ErrorTrap {
  bool armed = false;
  // Whoever armed it passes the failing line's number to the handler (the start-up program does
  // not).
  bool passes_line = false;
};

// Operations of the subsystems built on the frame, which the frame calls at fixed points. Each may
// be left empty; the frame then does what the notes below say.
struct Services {
  // The new-query reset, run by Init with "INIT". Empty: Init does nothing more.
  std::function<void(std::string_view origin)> newquery;
  // The result-table registry check, run once per start at the query screen's first focus.
  // Empty: nothing is checked.
  std::function<void()> queryregister;
  // Whether the query has a variable and enough years to be saved; shows I00002, I00004 or I00023
  // when not. Empty: no query can be saved yet (I00002, false).
  std::function<bool()> lvarandyearchosen;
  // Saves the query ("save" or "saveAs"). Empty: nothing is saved.
  std::function<void(std::string_view purpose)> prcsavequery;
  // The Find box: whether it is shown, and closing it cleanly.
  std::function<bool()> find_visible;
  std::function<void()> hidefrmfind;
  // The main menu: built by Load after saving the standard one, put back by Unload; the default
  // enabled state of its entries.
  std::function<void()> build_menu;
  std::function<void()> restore_menu;
  std::function<void()> initmenuflags;
  // The years before 1992 become unusable in a longitudinal query by years (data directory change).
  std::function<void()> disableyear;
  // Captions of the language in force applied again.
  std::function<void()> setlang2;
  // Ends the event loop (the quit command's last step).
  std::function<void()> end_event_loop;
  // Shows the output options dialog frmOptions (View Results, after its tests). Empty: nothing is
  // shown.
  std::function<void()> show_options;
  // Runs the query on screen with the options and weight chosen in the dialogs (their Submit).
  // Empty: nothing runs.
  std::function<void()> submitquery;
  // The results browse window over the table gcbrowsetable names ("sql": the run's result under
  // gcfnamewithoutpath); holds the caller until the user closes it. The output's browse command
  // and its side of generation's RunOutputs call it. Empty: nothing is shown.
  std::function<void()> frmbrowse;
  // The screen gcwherefrom names shown again, as the end of a run returns to it ("FrmSubtheme",
  // "FrmSubsubtheme", "FrmVariables"). Empty: nothing is shown.
  std::function<void()> show_wherefrom;

  // The forms of the window set are destroyed (release, between Destroy and Unload): each
  // subsystem's forms add their own; the last added go first.
  std::vector<std::function<void()>> destroy_forms;

  // Every hook above by name, and whether it is set (destroy_forms: whether any was added); for the
  // wiring check.
  struct Hook {
    std::string_view name;
    bool set;
  };
  std::vector<Hook> Hooks() const;
};

// The Escape key while generated commands run. While armed, the key sets glkill; `pump` lets the
// screen handle the events waiting for it, so that the key is seen while a long command runs (the
// engine's interrupt callback calls it). Empty: no event is handled during a command.
struct EscapeKey {
  bool armed = false;
  std::function<void()> pump;
};

// The program's two languages: "F" is French, every other value English.
inline bool IsFrench(std::string_view language) { return language == "F"; }

class Program {
 public:
  // `systemdir`: the program's directory, from which the program was started.
  Program(engine::fs::Path systemdir, Screen& screen);
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  const engine::fs::Path& systemdir() const { return systemdir_; }

  engine::Session session;
  Globals g;
  Screen& screen;
  Services services;
  ErrorTrap trap;
  // Command enabling: the Clicks of the commands and the widgets that show their state
  // (commands.h, enabling.h).
  CommandRegistry commands;
  // What the translation table's rows address (object_paths.h, language.h).
  ObjectPaths paths;
  EscapeKey escape;
  // The date and time as the program sees them (tests fix it).
  Clock clock;

  // Properties of the window set. chosenlang is the language in force ("E" or "F").
  std::string chosenlang = "E";
  // The English or the French of a text, by the language in force.
  std::string_view InLanguage(std::string_view e, std::string_view f) const {
    return IsFrench(chosenlang) ? f : e;
  }
  bool testenvironment = false;
  std::string cdatadir = "\\VELKDRS\\VELKdbf";

  // The shut-down hook: while set, closing the main window runs the quit command.
  bool shutdown_hook = false;
  // The enabled state of the toolbar's Save button.
  bool save_button_enabled = false;
  // Whether the query on screen has changes no save holds. Switching Save on marks them; only a
  // save, a new query, an Open, no variable chosen or the quit's No clear them. Screens that take
  // the Save button away for a while (the Query Wizard, the Find box, a run) leave them as they
  // are, so that the quit still asks.
  bool unsaved_changes = false;
  // Whether the window set's tables are open (between its data environment and its release).
  bool window_set_open = false;
  // While the window set's Load runs: a damaged catalogue table is a fault of the start.
  bool loading = false;
  // Why tblmess1 could not be read the last time a message was looked up (not open, or the
  // engine's words on the damage); empty while it reads. The start ends on it.
  std::string message_table_fault{};

 private:
  engine::fs::Path systemdir_;
};

}  // namespace velk::frame
