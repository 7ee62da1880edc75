#pragma once
// The run-time error handler and the error trap.
//
// The trap is armed or off (Program::trap). A step that may fail runs through Trapped: while the
// trap is armed, an error the step raises is handed to faterror with the error's message, the
// step's text, the routine's name, the error number and (when whoever armed the trap passes it) the
// source line; Trapped then returns false and the caller goes on with its next step, reading
// gnerror to learn what happened. While the trap is off the error propagates to the caller.
//
// Code that arms the trap sets gnerror to 0 first (ArmTrap does); the handler takes the error's
// number only while gnerror is 0, so a caller may pass a number of its own (3001), and it never
// resets it. Every case of the handler leaves the trap off, except the fatal error window closed by
// its close box.

#include <ctime>
#include <exception>
#include <functional>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "frame/program_fwd.h"

namespace velk::frame {

// The program's own error number: the data directory is unusable.
inline constexpr int kBadDataDirectory = 3001;
// What the fatal error window shows for a missing or zero number.
inline constexpr int kMissingNumber = 999999999;

// gcDataTable values the handler tells apart.
inline constexpr std::string_view kStartup = "startup";
inline constexpr std::string_view kSystemTable = "query table/system table";

// Sets gnerror to 0 and arms the trap; `passes_line` when the failing line's number is handed on.
void ArmTrap(Program& p, bool passes_line);
void TrapOff(Program& p);

// The handler: writes the diagnostic dump, then shows the message chosen by gnerror or the fatal
// error window, and turns the trap off. `nlineno` is missing where the arming code passes none.
// gndispcode is 0 on entry and then the answer of the box shown (it stays 0 after the fatal error
// window). The current work area is the same afterwards.
void faterror(Program& p, std::string_view cmess, std::string_view cmess1,
              std::string_view cprogname, int nerrcode, std::optional<int> nlineno = std::nullopt);

// Runs one risky step under the trap (see above). True when the step raised nothing.
bool Trapped(Program& p, std::string_view step, std::string_view routine, int line,
             const std::function<void()>& fn);

// The message of a failure as a program text (the engine names files by their file-system path).
std::string ErrorText(const std::exception& e);

// The error number of a failure: the engine's, or 0 for anything else (shown as missing).
int ErrorNumber(const std::exception& e);

// How an error is reported while the trap is off: the fatal error window with what is known, no
// dump and no change to the trap.
void ReportUntrapped(Program& p, const std::exception& e, std::string_view routine);

// Runs an event handler of `routine` ("GrdTheme.Click") so that no error unwinds into the toolkit:
// while the trap is armed an error it raises goes to faterror like any other (the dump, the fatal
// error window with `line_text` as the failing line, the line number when the trap passes one);
// while it is off, to ReportUntrapped. `line_text` empty: the routine's name stands in. Yields true
// when it raised nothing.
bool RunReported(Program& p, std::string_view routine, const std::function<void()>& fn,
                 std::string_view line_text = {},
                 std::source_location where = std::source_location::current());

// The name of the diagnostic dump for a moment: "sysDump.D" yyyymmdd ".T" hhmmss ".txt".
std::string DumpFileName(std::time_t when);

}  // namespace velk::frame

// Runs the statement as a risky step of `routine`, with the statement's own text as the failing
// line's text. Yields true when it raised nothing.
#define VELK_TRAPPED(program, routine, ...) \
  ::velk::frame::Trapped((program), #__VA_ARGS__, (routine), __LINE__, [&] { __VA_ARGS__; })
