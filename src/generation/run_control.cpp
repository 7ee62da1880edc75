#include "generation/run_control.h"

#include <array>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "definition/selection_rules.h"
#include "engine/container/database.h"
#include "engine/fs/fs.h"
#include "frame/enabling.h"
#include "frame/error_trap.h"
#include "frame/guards.h"
#include "frame/messages.h"
#include "frame/own_result.h"
#include "frame/text.h"
#include "generation/command_run.h"
#include "generation/long_query.h"
#include "generation/sqlwrite.h"
#include "generation/sqlwritelong.h"
#include "generation/sqlwritepanel.h"
#include "generation/table_links.h"
#include "queryfiles/query_file_set.h"

namespace velk::generation {
namespace {

namespace fs = engine::fs;

// The tables of the window set, which stay open through the clean-up (aliases in capitals).
const std::vector<std::string> kPermanentTables = {
    "TBLMESS1", "TBLVARBI", "TBLCDEBI",     "TBLTHEME",          "TBLSTHEM", "TBLSSTHM", "TBLSYSCF",
    "TBLSCTXT", "TBLORDBY", "TBLWHERE",     "TBLANALY",          "TBLYEAR",  "TBLOPER",  "TBLTRANS",
    "TBLWGT",   "TBLPANEL", "TBLQUERYFLDS", "CSRFIELDSRESTRICT", "CSRVALUE"};

// The commands a run gives back, in this order.
constexpr std::array<std::string_view, 15> kGivenBack = {
    "mnuquery",      "mnuview",    "cmdquitsys",     "cmdrestrict",    "cmdorderby",
    "cmdfind",       "cmdpreview", "cmdviewresults", "cmddatadir",     "cmdbrowse",
    "cmdchooselang", "mnuhelp",    "cmdhelp",        "cmdsaveasquery", "mnutables"};

// The database queries made current for a while; the one current before comes back.
class InQueries {
 public:
  explicit InQueries(engine::Session& s)
      : s_(s), before_(s.database() != nullptr ? s.database()->name() : std::string()) {
    s.SetDatabase("queries");
  }
  ~InQueries() { s_.SetDatabase(before_); }
  engine::container::Database& db() { return *s_.database(); }

 private:
  engine::Session& s_;
  std::string before_;
};

// Removes the registration `name` when its path is one of `own`; with `delete_file` the table's
// files go too. Any work area on the file is closed first.
void RemoveOwnRegistration(engine::Session& s, engine::container::Database& db,
                           std::string_view name, const std::vector<fs::Path>& own,
                           bool delete_file) {
  std::optional<engine::container::Registration> reg = frame::OwnRegistration(db, name, own);
  if (!reg) return;
  s.CloseFile(fs::Resolve(reg->path));
  db.Remove(reg->name, delete_file);
}

// Deletes a table file with its memo and index files, closing a work area on it first.
void CloseAndDeleteTable(engine::Session& s, const fs::Path& dbf) {
  const fs::Path file = fs::Resolve(dbf);
  if (fs::FileExists(file)) s.CloseFile(file);
  fs::DeleteTableFiles(file);
}

// Closes every work area whose table lies in `dir`.
// The directory's text may end in a separator, as the program's directory texts do.
void CloseTablesIn(engine::Session& s, const fs::Path& dir) {
  for (const std::string& alias : s.Aliases()) {
    engine::WorkArea* a = s.Find(alias);
    if (a == nullptr) continue;
    if (fs::SameFile(a->table().path().parent_path(), dir)) s.CloseArea(a->number());
  }
}

std::vector<fs::Path> OwnResultFiles(const frame::Globals& g) {
  return frame::OwnResultFiles(g.gcquerytbl);
}

// The run's result as its commands name it, and the directory it is built in until complete.
fs::Path HeldResult(const frame::Globals& g) { return frame::ToPath(g.gcquerytbl + ".dbf"); }
fs::Path ResultStaging(const frame::Globals& g) {
  return frame::ToPath(g.gcQuerydir + "." + g.gcfnamewithoutpath + ".run");
}

fs::Path OwnFillTable(const frame::Globals& g) {
  return frame::ToPath(g.gcQuerydir + std::string(kFillTable) + ".DBF");
}

// The chosen valid years of tblyear in ascending order; tblyear is left in that order.
std::vector<std::string> ChosenYears(frame::Program& p) {
  std::vector<std::string> years;
  engine::WorkArea& y = p.session.Area("tblyear");
  y.SetOrder("cyeara");
  for (y.GoTop(); !y.Eof(); y.Skip()) {
    engine::Value chosen = y.Get("lchosen"), year = y.Get("cyear");
    if (chosen.is_logical() && chosen.logical() && year.is_text()) {
      years.push_back(frame::AllTrim(year.text()));
    }
  }
  y.GoTop();
  return years;
}

// Runs one generator call; an error that escapes it (the trap off) is reported and stops the run,
// so that the clean-up still runs.
void Call(frame::Program& p, const Generator& g, const GeneratorCall& call, RunState& state) {
  if (!g) return;
  try {
    g(p, call, state);
  } catch (const std::exception& e) {
    frame::ReportUntrapped(p, e, "submitquery");
    p.g.glkill = true;
  }
}

// One row per unit is what the analyst asked for: a variable of a table below the unit would
// repeat each unit (and its weight) once per row of that table. Such a variable can only come
// from around the variables screen (a saved file), so the run names it and does not start.
bool OnlyOfferedVariables(frame::Program& p) {
  const std::vector<std::string> foreign = definition::ChosenVariablesNotOffered(p);
  if (foreign.empty()) return true;
  std::string names;
  for (const std::string& n : foreign) names += (names.empty() ? "" : ", ") + n;
  frame::dispmess(p, "E00020", names.substr(0, 200));
  return false;
}

}  // namespace

Generators BuiltInGenerators(RunOutputs& outputs) {
  return {.sqlwrite = [&outputs](frame::Program& p, const GeneratorCall& call,
                                 RunState& state) { sqlwrite(p, call, state, outputs); },
          .sqlwritelong = [&outputs](frame::Program& p, const GeneratorCall& call,
                                     RunState& state) { sqlwritelong(p, call, state, outputs); },
          .sqlwritepanel = [&outputs](frame::Program& p, const GeneratorCall& call,
                                      RunState& state) { sqlwritepanel(p, call, state, outputs); }};
}

void StartCommands(frame::Program& p) {
  p.g.glkill = false;
  p.escape.armed = true;
  p.session.set_interrupt([&p] {
    if (p.escape.pump) p.escape.pump();
    return p.g.glkill;
  });
  p.screen.PlaceStatus({.auto_center = false, .top = 275, .left = 163});
  frame::dispmess(p, "I00039", {}, true);
}

void EndCommands(frame::Program& p) {
  p.escape.armed = false;
  p.session.set_interrupt({});
  p.screen.PlaceStatus({.auto_center = true});
}

void submitquery(frame::Program& p, const Generators& generators) {
  frame::Globals& g = p.g;
  g.gcbrowsetable = "sql";
  RunState state;
  // The catalogue's job-table link is standard before anything reads it.
  RepairJobLink(p);
  const std::vector<std::string> years = ChosenYears(p);
  // A weight that no data table carries would make every command wrong: refused before any is
  // built.
  const bool weight_known =
      frame::AllTrim(g.gcWeight) == "default" || queryfiles::IsSurveyWeight(p, g.gcWeight);
  if (!weight_known) frame::dispmess(p, "E00121", frame::AllTrim(g.gcWeight));
  if (!weight_known || !OnlyOfferedVariables(p)) {
    state.refused = true;
  } else if (RunPathsQuotable(p)) {
    const frame::AnalysisType type = frame::AnalysisOf(g);
    if (type == frame::AnalysisType::kCrossSectional) {
      for (size_t k = 0; k < years.size(); ++k) {
        Call(p, generators.sqlwrite,
             {.cCuryear = years[k], .lFirstyear = k == 0, .lLastyear = k + 1 == years.size()},
             state);
        p.session.Select("tblyear");
        if (g.glkill || g.gcnewquery.empty() || state.refused) break;
      }
    } else {
      const Generator& gen = type == frame::AnalysisType::kByYears ? generators.sqlwritelong
                                                                   : generators.sqlwritepanel;
      Call(p, gen, {}, state);
    }
  } else {
    state.refused = true;
  }
  EndCommands(p);
  if (g.glkill) {
    killquery(p);
    p.screen.HideStatus();
    frame::dispmess(p, "I00038");
  }
  g.glkill = false;
  // A run that ended without publishing (refused after it began) leaves no staged result.
  p.session.Abandon(HeldResult(g));
  engine::WorkArea& y = p.session.Area("tblyear");
  y.SetOrder("cyeard");
  y.GoTop();
  for (std::string_view key : kGivenBack) frame::enabletoolbutton(p, key);
  if (g.gcnewquery.empty()) frame::enabletoolbutton(p, "cmdsavequery");
  frame::RedrawMenuBar(p);
}

void killquery(frame::Program& p) {
  frame::Globals& g = p.g;
  engine::Session& s = p.session;
  frame::dispmess(p, "I00041", {}, true);
  RepairJobLink(p);
  s.Abandon(HeldResult(g));
  s.CloseAllExcept(kPermanentTables);
  const fs::Path temp = frame::ToPath(g.gcTempdir);
  for (const char* pattern : {"*.SQR", "*.CDX", "*.DBF", "*.FPT"})
    fs::DeleteMatching(temp, pattern);
  {
    InQueries queries(s);
    RemoveOwnRegistration(s, queries.db(), g.gcfnamewithoutpath, OwnResultFiles(g), true);
    if (g.gllongitudinal) {
      RemoveOwnRegistration(s, queries.db(), kFillTable, {OwnFillTable(g)}, true);
    }
  }
  // A partial result at the query's own path goes whatever registered it.
  for (const fs::Path& own : OwnResultFiles(g)) CloseAndDeleteTable(s, own);
  const fs::Path listing = fs::Resolve(frame::ToPath(g.gcsqlfile));
  if (!g.gcsqlfile.empty() && fs::FileExists(listing)) fs::Delete(listing);
  for (int i = 0; i < g.gnMaxgl; ++i) g.gl[static_cast<size_t>(i)].clear();
  engine::WorkArea& y = s.Area("tblyear");
  y.SetFilter("lvalid");
  y.GoTop();
  auto saved = [&](const char* name) { return g.named.count(name) > 0; };
  if (saved("ncurrentvarbiworkarea")) {
    frame::restorecurrentdbf(p, "ncurrentvarbiworkarea", "ncurrentvarbirecno",
                             "ccurrentvarbifilter", "killquery");
  }
  if (saved("nsqlwrcurrentworkarea")) {
    frame::restorecurrentdbf(p, "nsqlwrcurrentworkarea", "nsqlwrcurrentrecno",
                             "csqlwrcurrentfilter", "killquery");
  }
}

void deleteoldtables(frame::Program& p) {
  frame::Globals& g = p.g;
  engine::Session& s = p.session;
  {
    InQueries queries(s);
    RemoveOwnRegistration(s, queries.db(), g.gcfnamewithoutpath, OwnResultFiles(g), false);
    for (const fs::Path& own : {OwnResultFiles(g)[1], OwnResultFiles(g)[0]}) {
      CloseAndDeleteTable(s, own);
    }
    RemoveOwnRegistration(s, queries.db(), kFillTable, {OwnFillTable(g)}, false);
    CloseAndDeleteTable(s, OwnFillTable(g));
  }
  const fs::Path temp = frame::ToPath(g.gcTempdir);
  CloseTablesIn(s, temp);
  fs::DeleteMatching(temp, "X*.*");
  s.set_default_dir(p.systemdir());
  s.HoldBack(HeldResult(g), ResultStaging(g));
}

void PublishResult(frame::Program& p) {
  frame::KeepCurrentArea keep(p.session);
  p.session.Publish(HeldResult(p.g));
}

void Install(frame::Program& p, std::shared_ptr<RunOutputs> outputs) {
  if (!outputs) throw std::logic_error("generation is installed without the run's outputs");
  p.services.submitquery = [&p, outputs] { submitquery(p, BuiltInGenerators(*outputs)); };
}

}  // namespace velk::generation
