#include "engine/command/command.h"

#include "engine/command/scanner.h"
#include "engine/command/select_plan.h"
#include "engine/command/select_run.h"
#include "engine/command/table_commands.h"
#include "engine/error.h"

namespace velk::engine::command {

Result Execute(Session& session, std::string_view text) {
  Scanner s(text);
  try {
    const std::string_view verb = s.PeekWord();
    if (IsKeyword(verb, "SELECT")) {
      SelectSpec spec = ParseSelect(s);
      SelectPlan plan = PlanSelect(session, text, spec);
      return RunSelect(session, plan);
    }
    if (IsKeyword(verb, "CREATE")) return CreateTable(session, s);
    if (IsKeyword(verb, "REPLACE")) return Replace(session, s);
    if (IsKeyword(verb, "APPEND")) return AppendFrom(session, s);
    if (s.AtEnd()) s.Fail(kSyntaxError, "Syntax error: the command is empty", s.pos());
    if (!verb.empty()) {
      s.Fail(kUnrecognizedKeyword, "Unrecognized command verb", s.pos());
    }
    s.Unexpected();
  } catch (const Error& e) {
    // Errors of the expression layer carry the offset but not yet the words that say it.
    const std::string message = e.what();
    if (e.position() >= 0 && message.find("(position ") == std::string::npos) {
      throw Error(e.code(), message + AtPosition(text, static_cast<size_t>(e.position())),
                  e.position());
    }
    throw;
  }
}

}  // namespace velk::engine::command
