/*
 * Assembles a generated command in the program's command strings, lists it and executes it, and
 * also opens the data tables and manages the listing table around it. Begin, Add, Finish and
 * Execute must run in that order for each command, because they share the strings and the current
 * string number. The global glkill is the common stop signal: overflow, failure and interruption
 * set it, and no function here clears it.
 */
#include "generation/command_run.h"

#include "engine/command/command.h"
#include "engine/error.h"
#include "engine/fs/fs.h"
#include "frame/error_trap.h"
#include "frame/guards.h"
#include "frame/line_file.h"
#include "frame/line_writers.h"
#include "frame/messages.h"
#include "frame/program.h"
#include "frame/text.h"
#include "generation/literals.h"

namespace velk::generation {
namespace {

// The name is appended directly, so gcTempdir must end with a separator.
std::string ListingPath(const frame::Program& p) {
  return p.g.gcTempdir + std::string(kListing) + ".dbf";
}

}  // namespace

CommandRun::CommandRun(frame::Program& p, std::string year) : p_(p), year_(std::move(year)) {}

// The command count is left alone, so it runs on over all commands of one object.
void CommandRun::Begin() {
  for (int i = 0; i < p_.g.gnMaxgl; ++i) p_.g.gl[static_cast<size_t>(i)].clear();
  nlno_ = 1;
}

bool CommandRun::Add(std::string piece) {
  frame::WRITELINE(p_, piece, kListing, nlno_);
  if (nlno_ <= p_.g.gnMaxgl) return true;
  frame::dispmess(p_, "E00004");
  p_.g.glkill = true;
  return false;
}

bool CommandRun::Add(const std::vector<std::string>& pieces) {
  for (const std::string& piece : pieces) {
    if (!Add(piece)) return false;
  }
  return true;
}

// Must not follow an Add that failed on overflow: the string number is then past gnMaxgl and the
// index below would lie beyond the last string in use.
bool CommandRun::Finish() {
  {
    frame::KeepCurrentArea keep(p_.session);
    engine::WorkArea& listing = p_.session.Area(kListing);
    listing.AppendBlank();
    listing.Replace("cText", engine::Value::Text(p_.g.gl[static_cast<size_t>(nlno_ - 1)]));
  }
  return !p_.g.glkill;
}

bool CommandRun::Execute(CommandKind kind, std::string_view target) {
  if (kind == CommandKind::kMakesTable) {
    // Counted before execution, so a command that fails has been counted and shown as well.
    ++count_;
    std::string shown = std::to_string(count_);
    if (!year_.empty()) shown += " (" + year_ + ")";
    frame::dispmess(p_, "I00052", shown, true);
  }
  if (target.empty()) {
    p_.session.Select(0);
  } else {
    p_.session.Select(target);
  }
  const std::string text = Text();
  return Run(text, [&] { engine::command::Execute(p_.session, text); });
}

bool CommandRun::ExecuteForEachRow(std::string_view target, std::string_view rows) {
  p_.session.Select(target);
  const std::string text = Text();
  return Run(text, [&] {
    engine::Session& s = p_.session;
    engine::WorkArea& fill = s.Area(target);
    engine::WorkArea& from = s.Area(rows);
    engine::command::Prepared replace = engine::command::Prepare(s, text);
    engine::dbf::DeferWrites defer(fill.table());
    // Escape reaches glkill through the interrupt poll.
    replace.RunForEachRow(from, [&] { return p_.g.glkill; });
    defer.Finish();
  });
}

bool CommandRun::Run(const std::string& text, const std::function<void()>& body) {
  bool interrupted = false;
  auto run = [&] {
    try {
      body();
    } catch (const engine::Error& e) {
      // An interruption is caught inside the trap, so it stops the run without being reported as
      // an error; other errors go on to the handler.
      if (e.code() != engine::kInterrupted) throw;
      interrupted = true;
    }
  };
  bool ran = true;
  if (p_.trap.armed) {
    ran = frame::Trapped(p_, text, "sqlwrite", 0, run);
  } else {
    try {
      run();
    } catch (const std::exception& e) {
      frame::ReportUntrapped(p_, e, "sqlwrite");
      ran = false;
    }
  }
  // A body that ends normally still gives false if glkill was set while it ran.
  if (!ran || interrupted) p_.g.glkill = true;
  return !p_.g.glkill;
}

std::string CommandRun::Text() const {
  std::string text;
  // All strings are joined, not just those up to the current number; without Begin, the tail of a
  // longer earlier command would be executed too.
  for (int i = 0; i < p_.g.gnMaxgl; ++i) text += p_.g.gl[static_cast<size_t>(i)];
  return text;
}

std::string DataTablePath(const frame::Program& p, std::string_view name, std::string_view year) {
  return DataTablePath(p.cdatadir, name, year);
}

std::string DataTablePath(std::string_view datadir, std::string_view name, std::string_view year) {
  std::string path = frame::WithSeparator(frame::RTrim(datadir));
  if (!year.empty()) path += "year" + std::string(year) + frame::kSep;
  return path + frame::RTrim(name);
}

bool OpenDataTables(frame::Program& p, const std::vector<DataTable>& tables) {
  frame::KeepCurrentArea keep(p.session);
  p.session.set_default_dir(p.systemdir());
  frame::ArmTrap(p, true);
  bool opened = true;
  for (const DataTable& t : tables) {
    // Set before the open, so that the error handler can name the table.
    p.g.gcDataTable = t.path;
    opened = VELK_TRAPPED(
        p, "sqlwrite",
        p.session.Use(t.path,
                      {.mode = engine::dbf::OpenMode::kShared, .alias = t.alias, .select = false}));
    // Tables opened before the failure stay open.
    if (!opened) break;
  }
  p.g.gcDataTable = std::string(frame::kSystemTable);
  if (!opened) p.g.glkill = true;
  return !p.g.glkill;
}

void CreateListing(frame::Program& p) {
  frame::KeepCurrentArea keep(p.session);
  // Frees the alias before a new table is made under the same name.
  p.session.Close(kListing);
  p.session.Select(0);
  // Taking the value requires a path that can be quoted, which RunPathsQuotable checks before a
  // run.
  engine::command::Execute(
      p.session, "CREATE TABLE " + QuotedPath(ListingPath(p)).value() + " FREE (cText C(254))");
}

void ExportListing(frame::Program& p) {
  // The listing comes after the result and its outputs: a listing that cannot be written is
  // reported, naming the file, and the run keeps what it has produced.
  {
    // The inner block ends this object's life before the files beneath it are deleted; the
    // deletion follows a failed export too.
    frame::LineFile listing(p, kListing, frame::kCommandStringWidth, frame::LineTable::kContinue);
    frame::RunReported(p, "sqlwrite", [&] { listing.Export(p.g.gcsqlfile); });
  }
  engine::fs::DeleteMatching(frame::ToPath(p.g.gcTempdir), std::string(kListing) + ".*");
}

bool RunPathsQuotable(frame::Program& p) {
  const frame::Globals& g = p.g;
  for (const std::string& path : {g.gcTempdir, g.gcQuerydir, g.gcquerytbl + ".dbf", g.gcsqlfile}) {
    if (!QuotedPath(path)) {
      frame::dispmess(p, "E00015", path);
      return false;
    }
  }
  return true;
}

}  // namespace velk::generation
