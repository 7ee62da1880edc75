/*
 * Runs a longitudinal query from the user's choices to the delivered result. RunLongitudinal hands
 * a LongSteps object to the generator driver, which calls back into its steps. The steps pass
 * their work on through members: BeforeUnit and AfterUnit leave the panel condition and the years,
 * Build turns them into the query, the inputs and the commands, and Run and Deliver read those.
 * Run stops at the first command that fails or is interrupted.
 */
#include "generation/long_generator.h"

#include <optional>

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
#include "generation/generator_driver.h"
#include "generation/generator_shell.h"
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
  // The filter is cleared so that the row is found even where the current one hides it; the guard
  // is taken first, so that it sees the area before this change.
  vars.SetFilter("");
  for (vars.GoTop(); !vars.Eof(); vars.Skip()) {
    if (frame::TextOf(vars, "v_name") == "mnjob28") {
      vars.Replace("lchosen", engine::Value::Logical(true));
    }
  }
}

// The fill table X1A5Z9Y1, read into the result, closed, unregistered and deleted.
void DropFillTable(frame::Program& p, const std::string& fill_alias) {
  // The table is closed before its file is deleted, and its entry in the database goes too, so
  // that no registration points to a file that is gone. Each step is skipped when there is nothing
  // to do.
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
  // Sets fill_alias, under which the later steps reach the fill target.
  if (!RunFillCreate(p, c.create, run, fill_alias)) return false;
  if (!RunSamples(p, c, run, in)) return false;
  // The years come latest first, and the order must stay: the first one creates the rows that the
  // others fill.
  for (const YearFill& y : c.years) {
    if (!RunYearFill(p, y, c.key_expression, fill_alias, run)) return false;
  }
  if (p.g.glkill) return false;
  if (c.final_select) {
    // The relation into a year table is taken off before the fill table is read as a plain source.
    p.session.Area(fill_alias).ClearRelations();
    if (!RunListed(run, *c.final_select) || p.g.glkill) return false;
    // Only after the SELECT has succeeded, as the fill table is its one source.
    DropFillTable(p, fill_alias);
  }
  return true;
}

// The longitudinal run, by years or by panel: every command built and checked before anything is
// touched, run once, the result shown and handed to the outputs once.
class LongSteps final : public GeneratorSteps {
 public:
  LongSteps(LongSpan span, RunOutputs& outputs)
      : span_(span), panel_(span == LongSpan::kPanel), outputs_(outputs) {}

  std::string_view Owner() const override { return generation::Owner(span_); }
  bool Longitudinal() const override { return true; }

  // By panel the run needs a readable panel condition; it is kept here because Build dereferences
  // it without a further check.
  bool BeforeUnit(frame::Program& p) override {
    if (!panel_) return true;
    panel_condition_ = ReadPanelCondition(p);
    if (panel_condition_) return true;
    frame::dispmess(p, "I00023");
    return false;
  }

  bool AfterUnit(frame::Program& p, const ChosenUnit& unit) override {
    // Must come before LongitudinalYears, which reads the choice of years this changes.
    if (unit.control == "marstat" || unit.control == "certifct") ChooseEarlierValidYears(p);
    years_ = LongitudinalYears(p);
    // Without a year there would be no YearFill, and so nothing to put rows into the result.
    return !years_.empty();
  }

  void MainJobChosen(frame::Program& p) override { ChooseMainJob(p); }

  bool Build(frame::Program& p, bool main_job, const std::string& weight,
             TableLinks links) override {
    frame::Globals& g = p.g;
    const bool restricted = !ReadRestrictions(p).empty() || !ReadSortKeys(p).empty();
    // years_ is moved into the query and not to be read afterwards; the years are in q_ from here
    // on.
    q_ = ReadLongQuery(p, main_job, weight, std::move(links), std::move(years_), restricted);
    // Both values must be set before BuildLongCommands, which branches on panel and copies the
    // condition into the panel sample.
    q_.panel = panel_;
    if (panel_) q_.panel_condition = *panel_condition_;
    // Restrictions and sort keys are checked against the result's columns, where a yearly variable
    // has its year in the name, such as hrwge29_1999.
    std::optional<Clauses> clauses = ValidateClauses(p, LongResultColumns(q_));
    if (!clauses) return false;
    in_ = LongInputs{
        .datadir = p.cdatadir,
        .tempdir = g.gcTempdir,
        .querydir = g.gcQuerydir,
        .database = frame::PathText(p.systemdir() / "queries" / "queries.dbc").value_or(""),
        .where = clauses->where.pieces,
        .order_by = clauses->order_by.piece};
    c_ = BuildLongCommands(q_, in_);
    // The lengths are checked while the commands are still plain text, so a query that is too long
    // ends with a message before its first command.
    if (FirstOverlong(c_, g.gnMaxgl) != nullptr) {
      frame::dispmess(p, "E00004");
      return false;
    }
    return true;
  }

  bool OpenListing(frame::Program& p) override {
    frame::Globals& g = p.g;
    const fs::Path listing = fs::Resolve(frame::ToPath(g.gcsqlfile));
    // The name is tested for blanks first, so that an empty setting never leads to a delete.
    if (!frame::AllTrim(g.gcsqlfile).empty() && fs::FileExists(listing)) fs::Delete(listing);
    // By panel no out-of-scope choice is recorded, because the panel sample does not use one.
    RecordParameters(p, panel_ ? std::nullopt : std::optional<bool>(g.glOutofscope));
    if (g.glkill) return false;
    deleteoldtables(p);
    CreateListing(p);
    return true;
  }

  bool Run(frame::Program& p) override { return RunCommands(p, c_, in_); }

  void Deliver(frame::Program& p) override {
    engine::Session& s = p.session;
    PublishResult(p);
    s.Area("tblyear").SetFilter("lvalid");
    engine::WorkArea& result = s.Area(q_.name);
    s.Select(q_.name);
    // RunCommands clears the relations only ahead of a final SELECT, so without one they may still
    // be set here.
    result.ClearRelations();
    result.GoTop();
    outputs_.frmbrowse();
    engine::WorkArea& vars = s.Area("tblvarbi");
    vars.SetOrder("v_name");
    if (panel_) vars.GoTop();
    ShowCallingForm(p);
    outputs_.useroptions({.cWeight = q_.query.weight,
                          .cWherefrom = std::string(Owner()),
                          .cQueryresults = q_.name,
                          .cCuryear = q_.latest(),
                          .lFirstyear = true,
                          .lLastyear = true});
    // Comes last, once the result has been shown and handed on. The names come from the commands
    // themselves, so the list follows what this run built.
    RemoveTemporaryTables(p, c_.Temporary(), in_.tempdir);
  }

  void Finish(frame::Program& p) override { ExportListing(p); }

 private:
  LongSpan span_;
  bool panel_;
  RunOutputs& outputs_;
  // Set by BeforeUnit by panel; stays empty by years.
  std::optional<std::string> panel_condition_{};
  std::vector<std::string> years_{};
  // Filled by Build and kept for the rest of the run: Run takes the commands and inputs, Deliver
  // the result's name, the weight, the latest year and the temporary tables.
  LongQuery q_{};
  LongInputs in_{};
  LongCommands c_{};
};

}  // namespace

void RunLongitudinal(frame::Program& p, RunState& state, LongSpan span, RunOutputs& outputs) {
  // A new object per run, so no years, condition or commands carry over from an earlier one. It
  // keeps a reference to outputs, which must outlive the call below.
  LongSteps steps(span, outputs);
  RunGenerator(p, steps, state);
}

}  // namespace velk::generation
