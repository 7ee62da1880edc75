/*
 * Runs one text command against a session, choosing the handler by its first word; a SELECT is
 * parsed, planned and then run. A second entry runs a SELECT without fast paths into a temporary
 * cursor and returns its records as bytes, in the same form that RecordBytes gives for a table, so
 * two runs can be compared string by string.
 */
#include "engine/command/command.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "engine/command/scanner.h"
#include "engine/command/select_plan.h"
#include "engine/command/select_run.h"
#include "engine/command/table_commands.h"
#include "engine/error.h"

namespace velk::engine::command {

Result Execute(Session& session, std::string_view text, const Options& options) {
  Scanner s(text);
  // Pending edits are committed before the command is even parsed, so they stay committed when it
  // fails.
  session.CommitEdits();
  return Positioned(text, [&]() -> Result {
    const std::string_view verb = s.PeekWord();
    if (IsKeyword(verb, "SELECT")) {
      SelectSpec spec = ParseSelect(s);
      SelectPlan plan = PlanSelect(session, text, spec, options);
      // The other threads' plans: their own join contexts and bound expressions over the same
      // work areas.
      plan.replan = [&] { return PlanSelect(session, text, spec, options); };
      // `replan` refers to `spec` and to the arguments of this call, so the plan must be used up
      // before the block ends.
      return RunSelect(session, plan);
    }
    if (IsKeyword(verb, "CREATE")) return CreateTable(session, s);
    if (IsKeyword(verb, "REPLACE")) return Replace(session, s, options);
    if (IsKeyword(verb, "APPEND")) return AppendFrom(session, s);
    if (s.AtEnd()) s.Fail(kSyntaxError, "Syntax error: the command is empty", s.pos());
    if (!verb.empty()) {
      s.Fail(kUnrecognizedKeyword, "Unrecognized command verb", s.pos());
    }
    s.Unexpected();
  });
}

std::vector<std::string> GeneralRows(Session& session, std::string_view text) {
  Scanner s(text);
  if (!IsKeyword(s.PeekWord(), "SELECT")) {
    throw Error(kSyntaxError, "Syntax error: GeneralRows runs a SELECT only");
  }
  SelectSpec spec = ParseSelect(s);
  SelectPlan plan = PlanSelect(session, text, spec, {.fast_paths = false});
  // Written as a cursor: a file of its own whose name goes at once, so nothing else sees it.
  static std::atomic<uint32_t> counter{0};
  // The process id and the counter keep names apart between processes and between threads.
  const std::string name =
      "velk_general_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
  // Replaces the command's own target, so the table it names is not written.
  plan.target = std::filesystem::temp_directory_path() / (name + ".dbf");
  plan.database = nullptr;
  plan.cursor = true;
  plan.cursor_alias = name;
  // Names that a free table takes whatever the command names its columns.
  for (size_t k = 0; k < plan.specs.size(); ++k) plan.specs[k].name = "c" + std::to_string(k);
  WorkArea& area = session.Area(RunSelect(session, plan).alias);
  // The rows are copied out before the area is closed.
  std::vector<std::string> rows = RecordBytes(area.table());
  session.CloseArea(area.number());
  return rows;
}

// The first string describes the columns without their names, such as "N4,0; ", so the result has
// one entry more than the table has records.
std::vector<std::string> RecordBytes(dbf::Table& t) {
  std::string head;
  for (const dbf::Field& f : t.fields()) {
    head += std::string(1, f.type) + std::to_string(f.width) + "," + std::to_string(f.decimals) +
            (f.nullable ? " null; " : "; ");
  }
  std::vector<std::string> rows{head};
  for (uint32_t r = 1; r <= t.RecordCount(); ++r) rows.emplace_back(t.Record(r));
  return rows;
}

}  // namespace velk::engine::command
