/*
 * Runs prepared commands through one CommandRun and manages the work areas around them.
 * RunFillCreate comes first, because the alias it hands back is what RunYearFill fills; RunSamples
 * follows, then one RunYearFill per year. The latest year must go first, since it appends the rows
 * that earlier years only update.
 */
#include "generation/long_run.h"

#include "engine/command/command.h"
#include "engine/container/database.h"
#include "frame/text.h"
#include "generation/cross_section_run.h"

namespace velk::generation {
namespace {

void CloseIfOpen(engine::Session& s, const std::string& alias) {
  if (s.IsOpen(alias)) s.Close(alias);
}

bool Stopped(const frame::Program& p) { return p.g.glkill; }

}  // namespace

bool RunFillCreate(frame::Program& p, const Command& create, CommandRun& run,
                   std::string& fill_alias) {
  engine::Session& s = p.session;
  run.Begin();
  // An over-long command is refused here, before the default directory and current database are
  // switched.
  if (!run.Add(create.pieces) || !run.Finish()) return false;
  const std::string before = s.database() != nullptr ? s.database()->name() : std::string();
  s.set_default_dir(frame::ToPath(p.g.gcQuerydir));
  s.SetDatabase("queries");
  const bool ran = run.Execute(CommandKind::kCreate);
  if (ran && s.current() != nullptr) fill_alias = s.current()->alias();
  s.SetDatabase(before);
  s.set_default_dir(p.systemdir());
  return ran && !Stopped(p);
}

bool RunSamples(frame::Program& p, const LongCommands& c, CommandRun& run, const LongInputs& in) {
  engine::Session& s = p.session;
  if (!OpenDataTables(p, c.sample_tables)) return false;
  if (!RunListed(run, c.person_sample) || Stopped(p)) return false;
  // Without a unit sample the person sample is itself the final one and goes straight into the
  // second temporary table; otherwise it is an intermediate, removed once the unit sample exists.
  const std::string person_target = TemporaryTable(c.unit_sample ? 1 : 2);
  s.Area(person_target).IndexOn("personid", "personid");
  if (c.unit_sample) {
    if (!RunListed(run, *c.unit_sample) || Stopped(p)) return false;
    engine::WorkArea& sample = s.Area(kUnitSample);
    for (const std::string& key : c.sample_keys) sample.IndexOn(key, key);
    RemoveTemporaryTables(p, {person_target}, in.tempdir);
  }
  for (const DataTable& t : c.sample_tables) CloseIfOpen(s, t.alias);
  return !Stopped(p);
}

bool RunYearFill(frame::Program& p, const YearFill& y, const std::string& key_expression,
                 const std::string& fill_alias, CommandRun& run) {
  engine::Session& s = p.session;
  for (const GroupCommand& g : y.groups) {
    if (!OpenDataTables(p, g.tables)) return false;
    if (!RunListed(run, g.select) || Stopped(p)) return false;
    for (const DataTable& t : g.tables) CloseIfOpen(s, t.alias);
  }
  if (!RunListed(run, y.year_select) || Stopped(p)) return false;
  engine::WorkArea& year = HoldExclusively(s, y.year_table);
  // Done before the fill, so the target receives the codes and not the nulls.
  if (!y.not_applicable.empty()) FillNotApplicable(s, y.year_table, y.not_applicable);

  engine::WorkArea& fill = s.Area(fill_alias);
  if (y.latest) {
    // One appended row per row of the year table, each filled by the one listed REPLACE.
    run.Begin();
    // The latest year must carry a fill; an earlier one may have none and then ends after its
    // relation is set.
    if (!run.Add(y.fill->pieces.front()) || Stopped(p)) return false;
    for (size_t k = 1; k < y.fill->pieces.size(); ++k) {
      if (!run.Add(y.fill->pieces[k])) return false;
    }
    if (!run.Finish()) return false;
    return run.ExecuteForEachRow(fill_alias, y.year_table) && !Stopped(p);
  }
  // The relation looks up the year table through its active order, so the KEY tag must be set
  // first. ClearRelations drops the link to the previously filled year.
  year.IndexOn(key_expression, "KEY");
  year.SetOrder("KEY");
  fill.ClearRelations();
  fill.SetRelation(key_expression, year);
  if (!y.fill) return !Stopped(p);
  return RunListed(run, *y.fill, fill_alias, CommandKind::kReplace) && !Stopped(p);
}

}  // namespace velk::generation
