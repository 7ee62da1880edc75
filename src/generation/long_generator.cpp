#include "generation/long_generator.h"

#include <optional>

#include "definition/selection_rules.h"
#include "engine/container/database.h"
#include "engine/fs/fs.h"
#include "frame/error_trap.h"
#include "frame/guards.h"
#include "frame/messages.h"
#include "frame/rows.h"
#include "frame/text.h"
#include "generation/clauses.h"
#include "generation/command_run.h"
#include "generation/cross_section_run.h"
#include "generation/generator_shell.h"
#include "generation/keys.h"
#include "generation/long_commands.h"
#include "generation/long_query.h"
#include "generation/long_run.h"
#include "generation/table_links.h"

namespace velk::generation {
namespace {

namespace fs = engine::fs;

// The generator's name: the owner of the table-state guards, and the caller useroptions is told.
std::string_view Owner(LongSpan span) {
  return span == LongSpan::kPanel ? "sqlwritepanel" : "sqlwritelong";
}

// Marks the main job's identifier chosen: the result carries the job its labour variables are of.
void ChooseMainJob(frame::Program& p) {
  engine::WorkArea& vars = p.session.Area("tblvarbi");
  frame::TableState keep(vars);
  vars.SetFilter("");
  for (vars.GoTop(); !vars.Eof(); vars.Skip()) {
    if (frame::TextOf(vars, "v_name") == "mnjob28") {
      vars.Replace("lchosen", engine::Value::Logical(true));
    }
  }
}

// The fill table X1A5Z9Y1, read into the result, closed, unregistered and deleted.
void DropFillTable(frame::Program& p, const std::string& fill_alias) {
  engine::Session& s = p.session;
  if (s.IsOpen(fill_alias)) s.Close(fill_alias);
  if (engine::container::Database* db = s.FindDatabase("queries")) {
    db->Remove(kFillTable, true);
  }
  const fs::Path file =
      fs::Resolve(frame::ToPath(p.g.gcQuerydir + std::string(kFillTable) + ".dbf"));
  if (fs::FileExists(file)) fs::Delete(file);
}

// The run from its first command to the result; false when it was stopped.
bool RunCommands(frame::Program& p, const LongCommands& c, const LongInputs& in) {
  CommandRun run(p);
  std::string fill_alias;
  if (!RunFillCreate(p, c.create, run, fill_alias)) return false;
  if (!RunSamples(p, c, run, in)) return false;
  for (const YearFill& y : c.years) {
    if (!RunYearFill(p, y, c.key_expression, fill_alias, run)) return false;
  }
  if (p.g.glkill) return false;
  if (c.final_select) {
    p.session.Area(fill_alias).ClearRelations();
    if (!RunListed(run, *c.final_select) || p.g.glkill) return false;
    DropFillTable(p, fill_alias);
  }
  return true;
}

}  // namespace

void RunLongitudinal(frame::Program& p, RunState& state, LongSpan span) {
  frame::Globals& g = p.g;
  const bool panel = span == LongSpan::kPanel;
  engine::Session& s = p.session;
  const engine::dbf::OpenMode opening = BeginRun(p);
  RunGuards guards(p, std::string(Owner(span)));
  if (!SaveFirst(p)) return;

  // The query read once; its restriction and sort rows, and a command too long for the command
  // strings, refused before anything runs or is deleted.
  std::optional<std::string> panel_condition;
  if (panel) {
    panel_condition = ReadPanelCondition(p);
    if (!panel_condition) {
      frame::dispmess(p, "I00023");
      state.refused = true;
      return;
    }
  }
  const ChosenUnit unit = ReadChosenUnit(p);
  if (unit.control == "marstat" || unit.control == "certifct") ChooseEarlierValidYears(p);
  std::vector<std::string> years = LongitudinalYears(p);
  if (years.empty()) {
    state.refused = true;
    return;
  }
  bool labour = false;
  definition::checklabourvar(p, labour);
  const bool main_job = HasMainJob(unit.control, true) && labour;
  TableLinks links = ReadTableLinks(p);
  if (main_job) {
    modifyrelationshiptable(links);
    ChooseMainJob(p);
  } else {
    restorerelationshiptable(links);
  }
  removeduplicatekeys(p, loadkeyarray(links, unit.control, true, main_job));
  const std::string weight = RunWeight(p);
  const bool restricted = !ReadRestrictions(p).empty() || !ReadSortKeys(p).empty();
  LongQuery q = ReadLongQuery(p, main_job, weight, std::move(links), std::move(years), restricted);
  q.panel = panel;
  if (panel) q.panel_condition = *panel_condition;
  std::optional<Clauses> clauses = ValidateClauses(p, LongResultColumns(q));
  if (!clauses) {
    state.refused = true;
    return;
  }
  const LongInputs in{
      .datadir = p.cdatadir,
      .tempdir = g.gcTempdir,
      .querydir = g.gcQuerydir,
      .database = frame::PathText(p.systemdir() / "queries" / "queries.dbc").value_or(""),
      .where = clauses->where.pieces,
      .order_by = clauses->order_by.piece};
  const LongCommands c = BuildLongCommands(q, in);
  if (FirstOverlong(c, g.gnMaxgl) != nullptr) {
    frame::dispmess(p, "E00004");
    state.refused = true;
    return;
  }

  StartCommands(p);
  s.Area("tblvarbi").SetFilter("");
  const fs::Path listing = fs::Resolve(frame::ToPath(g.gcsqlfile));
  if (!frame::AllTrim(g.gcsqlfile).empty() && fs::FileExists(listing)) fs::Delete(listing);
  RecordParameters(p, panel ? std::nullopt : std::optional<bool>(g.glOutofscope));
  if (g.glkill) return;
  deleteoldtables(p);
  CreateListing(p);
  if (!RunCommands(p, c, in)) {
    g.glkill = true;
    return;
  }

  EndCommands(p);
  PublishResult(p);
  s.Area("tblyear").SetFilter("lvalid");
  engine::WorkArea& result = s.Area(q.name);
  s.Select(q.name);
  result.ClearRelations();
  result.GoTop();
  if (p.services.frmbrowse) p.services.frmbrowse();
  engine::WorkArea& vars = s.Area("tblvarbi");
  vars.SetOrder("v_name");
  if (panel) vars.GoTop();
  ShowCallingForm(p);
  if (p.services.useroptions) {
    p.services.useroptions({.cWeight = q.query.weight,
                            .cWherefrom = std::string(Owner(span)),
                            .cQueryresults = q.name,
                            .cCuryear = q.latest(),
                            .lFirstyear = true,
                            .lLastyear = true});
  }
  RemoveTemporaryTables(p, c.Temporary(), in.tempdir);
  s.set_default_mode(opening);
  ExportListing(p);
  ShowCallingForm(p);
  RestoreGuards(p, Owner(span));
}

}  // namespace velk::generation
