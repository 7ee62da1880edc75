#include "generation/sqlwrite.h"

#include <array>
#include <optional>
#include <string_view>

#include "definition/commands.h"
#include "definition/default_weight.h"
#include "definition/selection_rules.h"
#include "engine/fs/fs.h"
#include "frame/enabling.h"
#include "frame/error_trap.h"
#include "frame/guards.h"
#include "frame/messages.h"
#include "frame/text.h"
#include "generation/clauses.h"
#include "generation/command_run.h"
#include "generation/cross_section_commands.h"
#include "generation/cross_section_query.h"
#include "generation/cross_section_run.h"
#include "generation/keys.h"
#include "generation/table_links.h"

namespace velk::generation {
namespace {

namespace fs = engine::fs;

// The commands a call takes away whatever the answer to the save question; run control gives
// them back.
constexpr std::array<std::string_view, 5> kTakenAway = {"cmdchooselang", "mnuhelp", "cmdhelp",
                                                        "cmdsavequery", "cmdsaveasquery"};

// The width of the parameter file's weight field.
constexpr size_t kWeightWidth = 8;

bool HasMainJob(std::string_view control) {
  return control == "loadcntl" || control == "dec31fam" || control == "dec31cf" ||
         control == "dec31hh";
}

// The save-first question. True when the run goes ahead: gcnewquery then holds the path of the
// Save As or "yes" when nothing needed saving.
bool SavedFirst(frame::Program& p) {
  frame::Globals& g = p.g;
  if (!definition::CommandEnabled(p, "cmdsavequery")) {
    g.gcnewquery = "yes";
    return true;
  }
  frame::dispmess(p, "Q00003");
  if (g.gndispcode == frame::kAnswerYes && p.services.prcsavequery) {
    p.services.prcsavequery("saveAs");
  } else {
    g.gcnewquery.clear();
  }
  return !g.gcnewquery.empty();
}

// The weight in force recorded in the query's parameter file: cWeight null for the default
// weight, else the chosen weight's name. A query without a parameter file on disk records nothing.
void RecordWeight(frame::Program& p, bool default_weight) {
  const frame::Globals& g = p.g;
  if (frame::AllTrim(g.gcparmtbl).empty()) return;
  const fs::Path file = fs::Resolve(frame::ToPath(g.gcparmtbl));
  if (!fs::FileExists(file)) return;
  frame::KeepCurrentArea keep(p.session);
  engine::WorkArea& parm = p.session.Use(
      file.string(), {.mode = engine::dbf::OpenMode::kShared, .alias = "parmtbl", .select = false});
  parm.GoTop();
  if (!parm.Eof()) {
    engine::Value v =
        default_weight ? engine::Value::Null() : engine::Value::Text(frame::RTrim(g.gcWeight));
    parm.Replace("cWeight", v);
  }
  p.session.CloseArea(parm.number());
}

void ShowCallingForm(frame::Program& p) {
  if (frame::SameNoCase(p.g.gcwherefrom, "FRMVARIABLES")) p.g.glQueryrun = true;
}

void RestoreGuards(frame::Program& p) {
  frame::restorecurrentdbf(p, "ncurrentvarbiworkarea", "ncurrentvarbirecno", "ccurrentvarbifilter",
                           "sqlwrite");
  frame::restorecurrentdbf(p, "nsqlwrcurrentworkarea", "nsqlwrcurrentrecno", "csqlwrcurrentfilter",
                           "sqlwrite");
}

}  // namespace

void sqlwrite(frame::Program& p, const GeneratorCall& call, RunState& state) {
  frame::Globals& g = p.g;
  engine::Session& s = p.session;
  const engine::dbf::OpenMode opening = s.default_mode();
  s.set_default_mode(engine::dbf::OpenMode::kShared);
  s.set_exact(true);
  g.gnerror = 0;
  g.gcnewquery.clear();
  g.gcDataTable = std::string(frame::kSystemTable);

  const bool saved = SavedFirst(p);
  for (std::string_view key : kTakenAway) frame::disabletoolbutton(p, key);
  if (!saved) {
    g.gcnewquery.clear();
    frame::dispmess(p, "I00008");
    return;
  }

  // The query read once, and its restriction and sort rows refused before anything runs or is
  // deleted.
  const ChosenUnit unit = ReadChosenUnit(p);
  bool labour = false;
  definition::checklabourvar(p, labour);
  const bool main_job = HasMainJob(unit.control) && labour;
  TableLinks links = ReadTableLinks(p);
  if (main_job) {
    modifyrelationshiptable(links);
  } else {
    restorerelationshiptable(links);
  }
  removeduplicatekeys(p, loadkeyarray(links, unit.control, false, main_job));
  const bool default_weight = frame::AllTrim(g.gcWeight) == "default";
  std::string weight = frame::RTrim(g.gcWeight);
  if (default_weight) definition::defaultweight(p, weight);
  if (weight.size() > kWeightWidth) weight.resize(kWeightWidth);
  weight = frame::RTrim(weight);
  const CrossSectionQuery q =
      ReadCrossSectionQuery(p, call.cCuryear, main_job, weight, std::move(links));
  std::optional<Clauses> clauses = ValidateClauses(p, ResultColumnsOf(q));
  if (!clauses) {
    state.refused = true;
    return;
  }

  StartCommands(p);
  frame::recordcurrentdbf(p, "nsqlwrcurrentworkarea", "nsqlwrcurrentrecno", "csqlwrcurrentfilter",
                          "sqlwrite");
  s.Select("tblvarbi");
  frame::recordcurrentdbf(p, "ncurrentvarbiworkarea", "ncurrentvarbirecno", "ccurrentvarbifilter",
                          "sqlwrite");
  s.Area("tblvarbi").SetFilter("");

  if (call.lFirstyear) {
    deleteoldtables(p);
    const fs::Path listing = fs::Resolve(frame::ToPath(g.gcsqlfile));
    if (!frame::AllTrim(g.gcsqlfile).empty() && fs::FileExists(listing)) fs::Delete(listing);
    CreateListing(p);
  }
  RecordWeight(p, default_weight);

  const CommandInputs in{
      .datadir = p.cdatadir,
      .tempdir = g.gcTempdir,
      .result = g.gcquerytbl + ".dbf",
      .database = frame::PathText(p.systemdir() / "queries" / "queries.dbc").value_or(""),
      .where = clauses->where.pieces,
      .order_by = clauses->order_by.piece};
  const YearCommands y = BuildYearCommands(q, call.lFirstyear, in);
  CommandRun run(p, call.cCuryear);
  if (RunYearCommands(p, y, run, g.gcfnamewithoutpath, in) == YearOutcome::kStopped) {
    g.glkill = true;
    return;
  }

  EndCommands(p);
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
  ShowCallingForm(p);
  RestoreGuards(p);
}

}  // namespace velk::generation
