/*
 * Carries out one year of a cross-sectional run as a set of steps that RunGenerator drives. Build
 * reads the query and its clauses into members, Run turns them into commands and executes them,
 * and Deliver hands the rows on. Run therefore needs a Build that returned true, and Deliver needs
 * the commands and inputs that Run stored. The first-year and last-year flags of the call decide
 * what is created and what is shown.
 */
#include "generation/sqlwrite.h"

#include <optional>

#include "engine/fs/fs.h"
#include "frame/text.h"
#include "generation/clauses.h"
#include "generation/command_run.h"
#include "generation/cross_section_commands.h"
#include "generation/cross_section_query.h"
#include "generation/cross_section_run.h"
#include "generation/generator_driver.h"
#include "generation/generator_shell.h"

namespace velk::generation {
namespace {

namespace fs = engine::fs;

// One year of the cross-sectional run: the first call makes the result and the listing, the last
// shows the result and exports the listing.
class CrossSectionSteps final : public GeneratorSteps {
 public:
  CrossSectionSteps(const GeneratorCall& call, RunOutputs& outputs)
      : call_(call), outputs_(outputs) {}

  std::string_view Owner() const override { return "sqlwrite"; }
  bool Longitudinal() const override { return false; }

  bool Build(frame::Program& p, bool main_job, const std::string& weight,
             TableLinks links) override {
    q_ = ReadCrossSectionQuery(p, call_.cCuryear, main_job, weight, std::move(links));
    // The clauses are checked against the result's columns; no value here makes Build return
    // false, and Run may then not dereference them.
    clauses_ = ValidateClauses(p, ResultColumnsOf(q_));
    return clauses_.has_value();
  }

  bool OpenListing(frame::Program& p) override {
    frame::Globals& g = p.g;
    // Later years add to the same result and listing, so clearing them again would lose the
    // earlier years.
    if (call_.lFirstyear) {
      deleteoldtables(p);
      const fs::Path listing = fs::Resolve(frame::ToPath(g.gcsqlfile));
      if (!frame::AllTrim(g.gcsqlfile).empty() && fs::FileExists(listing)) fs::Delete(listing);
      CreateListing(p);
    }
    RecordParameters(p, std::nullopt);
    return true;
  }

  bool Run(frame::Program& p) override {
    frame::Globals& g = p.g;
    in_ = CommandInputs{
        .datadir = p.cdatadir,
        .tempdir = g.gcTempdir,
        .result = g.gcquerytbl + ".dbf",
        .database = frame::PathText(p.systemdir() / "queries" / "queries.dbc").value_or(""),
        .where = clauses_->where.pieces,
        .order_by = clauses_->order_by.piece};
    y_ = BuildYearCommands(q_, call_.lFirstyear, in_);
    WriteGroupMarks(p, q_);
    CommandRun run(p, call_.cCuryear);
    // Only kStopped counts as failure; Deliver therefore has to cope with a year that has no
    // groups.
    return RunYearCommands(p, y_, run, g.gcfnamewithoutpath, in_) != YearOutcome::kStopped;
  }

  void Deliver(frame::Program& p) override {
    frame::Globals& g = p.g;
    engine::Session& s = p.session;
    // Publishing comes before the early return, so a last year without groups still publishes the
    // result.
    if (call_.lLastyear) PublishResult(p);
    s.Area("tblvarbi").SetOrder("v_name");
    if (y_.groups.empty()) return;
    if (call_.lLastyear) {
      engine::WorkArea& result = s.Area(g.gcfnamewithoutpath);
      s.Select(g.gcfnamewithoutpath);
      result.GoTop();
      outputs_.frmbrowse();
      ShowCallingForm(p);
    }
    // For 1996 and 1997, the 1996 call hands over the result table itself and the 1997 call the
    // table of appended rows. A single year has both flags true and hands over the result.
    outputs_.useroptions({.cWeight = q_.weight,
                          .cWherefrom = "sqlwrite",
                          .cQueryresults = call_.lFirstyear ? g.gcfnamewithoutpath : y_.appended,
                          .cCuryear = call_.cCuryear,
                          .lFirstyear = call_.lFirstyear,
                          .lLastyear = call_.lLastyear});
    // Removal waits until useroptions has returned, since that call is given the alias of this
    // year's rows.
    RemoveTemporaryTables(p, y_, in_);
  }

  void Finish(frame::Program& p) override {
    if (call_.lLastyear) ExportListing(p);
    p.screen.ClearStatusBar();
  }

 private:
  const GeneratorCall& call_;
  RunOutputs& outputs_;
  CrossSectionQuery q_{};
  std::optional<Clauses> clauses_{};
  CommandInputs in_{};
  YearCommands y_{};
};

}  // namespace

void sqlwrite(frame::Program& p, const GeneratorCall& call, RunState& state, RunOutputs& outputs) {
  CrossSectionSteps steps(call, outputs);
  RunGenerator(p, steps, state);
}

}  // namespace velk::generation
