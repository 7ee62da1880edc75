#include "generation/sqlwrite.h"

#include <optional>

#include "definition/selection_rules.h"
#include "engine/fs/fs.h"
#include "frame/error_trap.h"
#include "frame/guards.h"
#include "frame/messages.h"
#include "frame/text.h"
#include "generation/clauses.h"
#include "generation/command_run.h"
#include "generation/cross_section_commands.h"
#include "generation/cross_section_query.h"
#include "generation/cross_section_run.h"
#include "generation/generator_shell.h"
#include "generation/keys.h"
#include "generation/table_links.h"

namespace velk::generation {

namespace fs = engine::fs;

void sqlwrite(frame::Program& p, const GeneratorCall& call, RunState& state) {
  frame::Globals& g = p.g;
  engine::Session& s = p.session;
  const engine::dbf::OpenMode opening = BeginRun(p);
  RunGuards guards(p, "sqlwrite");

  if (!SaveFirst(p)) return;

  // The query read once, and its restriction and sort rows refused before anything runs or is
  // deleted.
  const ChosenUnit unit = ReadChosenUnit(p);
  bool labour = false;
  definition::checklabourvar(p, labour);
  const bool main_job = HasMainJob(unit.control, false) && labour;
  TableLinks links = ReadTableLinks(p);
  if (main_job) {
    modifyrelationshiptable(links);
  } else {
    restorerelationshiptable(links);
  }
  removeduplicatekeys(p, loadkeyarray(links, unit.control, false, main_job));
  const std::string weight = RunWeight(p);
  const CrossSectionQuery q =
      ReadCrossSectionQuery(p, call.cCuryear, main_job, weight, std::move(links));
  std::optional<Clauses> clauses = ValidateClauses(p, ResultColumnsOf(q));
  if (!clauses) {
    state.refused = true;
    return;
  }

  StartCommands(p);
  s.Area("tblvarbi").SetFilter("");

  if (call.lFirstyear) {
    deleteoldtables(p);
    const fs::Path listing = fs::Resolve(frame::ToPath(g.gcsqlfile));
    if (!frame::AllTrim(g.gcsqlfile).empty() && fs::FileExists(listing)) fs::Delete(listing);
    CreateListing(p);
  }
  RecordParameters(p, std::nullopt);

  const CommandInputs in{
      .datadir = p.cdatadir,
      .tempdir = g.gcTempdir,
      .result = g.gcquerytbl + ".dbf",
      .database = frame::PathText(p.systemdir() / "queries" / "queries.dbc").value_or(""),
      .where = clauses->where.pieces,
      .order_by = clauses->order_by.piece};
  const YearCommands y = BuildYearCommands(q, call.lFirstyear, in);
  WriteGroupMarks(p, q);
  CommandRun run(p, call.cCuryear);
  if (RunYearCommands(p, y, run, g.gcfnamewithoutpath, in) == YearOutcome::kStopped) {
    g.glkill = true;
    return;
  }

  EndCommands(p);
  if (call.lLastyear) PublishResult(p);
  s.Area("tblvarbi").SetOrder("v_name");
  if (!y.groups.empty()) {
    if (call.lLastyear) {
      engine::WorkArea& result = s.Area(g.gcfnamewithoutpath);
      s.Select(g.gcfnamewithoutpath);
      result.GoTop();
      if (p.services.frmbrowse) p.services.frmbrowse();
      ShowCallingForm(p);
    }
    if (p.services.useroptions) {
      p.services.useroptions({.cWeight = q.weight,
                              .cWherefrom = "sqlwrite",
                              .cQueryresults = call.lFirstyear ? g.gcfnamewithoutpath : y.appended,
                              .cCuryear = call.cCuryear,
                              .lFirstyear = call.lFirstyear,
                              .lLastyear = call.lLastyear});
    }
    RemoveTemporaryTables(p, y, in);
  }
  s.set_default_mode(opening);
  if (call.lLastyear) ExportListing(p);
  p.screen.ClearStatusBar();
  ShowCallingForm(p);
  RestoreGuards(p, "sqlwrite");
}

}  // namespace velk::generation
