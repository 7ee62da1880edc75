/*
 * Carries out one year's prepared commands, and separately writes the group marks and removes
 * temporary tables. RunYearCommands runs a SELECT per group, indexes the group tables, joins them,
 * fills nulls in the joined table and runs the final SELECT, followed by an append when y.append
 * is set. The order of these phases is fixed, since the fills work on the table the join made. A
 * helper that returns false ends the year at once with kStopped, leaving open tables for
 * RemoveTemporaryTables.
 */
#include "generation/cross_section_run.h"

#include <map>
#include <vector>

#include "engine/command/key_index.h"
#include "engine/error.h"
#include "engine/fs/fs.h"
#include "frame/guards.h"
#include "frame/rows.h"
#include "frame/text.h"
#include "generation/table_groups.h"

namespace velk::generation {
namespace {

void CloseIfOpen(engine::Session& s, const std::string& alias) {
  if (s.IsOpen(alias)) s.Close(alias);
}

// Rows whose jobid the join left null take the person's main job from the labour summary (a
// main job that names no job, or a reserved code, stays as it is), or the not-applicable code
// when the person has no labour summary row. False when the labour summary is held elsewhere.
bool FillMainJob(frame::Program& p, const YearCommands& y) {
  engine::Session& s = p.session;
  if (!OpenDataTables(p, {*y.labrsumm})) return false;
  engine::WorkArea& labour = s.Area(y.labrsumm->alias);
  // A person's first row gives the main job. The persons come in the order of the joined table's
  // as a rule, so the index finds each next one without hashing.
  engine::command::KeyIndex main_job;
  std::vector<engine::Value> jobs;
  const int person = labour.RequireField("personid"), job = labour.RequireField("mnjob28");
  engine::Value key;
  for (labour.GoTop(); !labour.Eof(); labour.Skip()) {
    key = labour.Get(person);
    if (!key.is_text()) continue;
    engine::command::Chain& c = main_job.Insert(key.text());
    // Later rows of the same person are passed over: with main jobs 2 then 3 for one person, only
    // 2 enters jobs and head keeps its index.
    if (c.head != engine::command::kNoRow) continue;
    c.head = static_cast<uint32_t>(jobs.size());
    jobs.push_back(labour.Get(job));
  }
  s.Close(y.labrsumm->alias);

  engine::WorkArea& joined = s.Area(y.joined);
  const int jobid = joined.RequireField("jobid"), id = joined.RequireField("personid");
  // A code that does not parse as a number makes missing null, so persons without a labour row
  // keep a null jobid.
  std::optional<engine::Number> code = engine::Number::Parse(y.jobid_not_applicable);
  engine::Value missing = code ? engine::Value::Num(*code) : engine::Value::Null();
  engine::dbf::DeferWrites defer(joined.table());
  uint32_t hint = engine::command::kNoEntry;
  for (joined.GoTop(); !joined.Eof(); joined.Skip()) {
    if (!joined.ReadsNull(jobid)) continue;
    const engine::Value v = joined.Get(id);
    const engine::command::Chain* found = v.is_text() ? main_job.Find(v.text(), hint) : nullptr;
    joined.Replace(jobid, found != nullptr ? jobs[found->head] : missing);
  }
  defer.Finish();
  return true;
}

// The three parts are joined as they stand, so tempdir has to end with its separator.
engine::fs::Path TempFile(const std::string& tempdir, const std::string& name, const char* ext) {
  return engine::fs::Resolve(frame::ToPath(tempdir + name + ext));
}

}  // namespace

engine::WorkArea& HoldExclusively(engine::Session& s, const std::string& alias) {
  engine::WorkArea& a = s.Area(alias);
  if (a.table().mode() == engine::dbf::OpenMode::kExclusive) return a;
  // Path, number and selection are saved first, because the reference a is no longer valid once
  // its area is closed.
  const engine::fs::Path path = a.table().path();
  const int number = a.number();
  const bool current = s.current_number() == number;
  s.CloseArea(number);
  engine::OpenOptions open{.alias = alias, .area = number, .select = current};
  try {
    open.mode = engine::dbf::OpenMode::kExclusive;
    return s.UseFile(path, open);
  } catch (const engine::Error&) {
    // Held by another opener (or refused for any other reason): opened as it was.
  }
  // Outside the try, so a failure of this second open reaches the caller.
  open.mode = engine::dbf::OpenMode::kShared;
  return s.UseFile(path, open);
}

void FillNotApplicable(engine::Session& s, const std::string& alias,
                       const std::vector<NotApplicableColumn>& columns) {
  engine::WorkArea& a = s.Area(alias);
  std::vector<std::pair<int, engine::Value>> codes;
  for (const NotApplicableColumn& c : columns) {
    // Each code is evaluated once, before the scan, so one value serves every record of its
    // column.
    codes.emplace_back(a.RequireField(c.name), s.Compile(c.code, &a).Evaluate());
  }
  // The null fields of each record are written together, and the records a block at a time.
  engine::dbf::DeferWrites defer(a.table());
  a.FillNulls(codes);
  defer.Finish();
}

bool RunListed(CommandRun& run, const Command& c, std::string_view target, CommandKind kind) {
  run.Begin();
  return run.Add(c.pieces) && run.Finish() && run.Execute(kind, target);
}

YearOutcome RunYearCommands(frame::Program& p, const YearCommands& y, CommandRun& run,
                            const std::string& result_alias, const CommandInputs& in) {
  engine::Session& s = p.session;
  if (y.groups.empty()) return YearOutcome::kDone;
  for (const GroupCommand& g : y.groups) {
    if (!OpenDataTables(p, g.tables)) return YearOutcome::kStopped;
    if (!RunListed(run, g.select)) return YearOutcome::kStopped;
    // Closed here so that the next loop can open the file shared under the same alias; the data
    // tables are closed too, as the next group may open them again.
    CloseIfOpen(s, g.target);
    for (const DataTable& t : g.tables) CloseIfOpen(s, t.alias);
  }

  for (const GroupCommand& g : y.groups) {
    engine::WorkArea& a =
        s.UseFile(TempFile(in.tempdir, g.target, ".dbf"),
                  {.mode = engine::dbf::OpenMode::kShared, .alias = g.target, .select = false});
    for (const std::string& key : y.index_keys) a.IndexOn(key, key);
  }
  if (!RunListed(run, y.joining)) return YearOutcome::kStopped;

  HoldExclusively(s, y.joined);
  if (!y.not_applicable.empty()) FillNotApplicable(s, y.joined, y.not_applicable);
  // FillMainJob looks only at null jobids, so a jobid listed in y.not_applicable would already be
  // filled by the step above and never take the main job.
  if (y.labrsumm && !FillMainJob(p, y)) return YearOutcome::kStopped;

  if (!RunListed(run, y.final_select)) return YearOutcome::kStopped;
  if (y.append) {
    if (!RunListed(run, *y.append, result_alias)) return YearOutcome::kStopped;
    s.Select(y.appended);
  }
  return YearOutcome::kDone;
}

void RemoveTemporaryTables(frame::Program& p, const YearCommands& y, const CommandInputs& in) {
  RemoveTemporaryTables(p, y.temporary, in.tempdir);
}

void RemoveTemporaryTables(frame::Program& p, const std::vector<std::string>& tables,
                           const std::string& tempdir) {
  // Each table is closed before its files are deleted; CloseIfOpen passes over one that a stopped
  // run never opened.
  for (const std::string& t : tables) {
    CloseIfOpen(p.session, t);
    engine::fs::DeleteTableFiles(TempFile(tempdir, t, ".dbf"));
  }
}

void WriteGroupMarks(frame::Program& p, const CrossSectionQuery& q) {
  std::map<std::string, int> group_of;
  const std::vector<TableGroup> groups = FormGroups(q);
  for (size_t g = 0; g < groups.size(); ++g) {
    // A variable in groups[0] gets mark 1 and one in groups[1] gets mark 2, which leaves 0 free
    // for rows in no group.
    for (size_t v : groups[g].variables) group_of[q.variables[v].name] = static_cast<int>(g + 1);
  }
  engine::WorkArea& vars = p.session.Area("tblvarbi");
  frame::TableState keep(vars);
  // A filter could hide unchosen rows, whose marks from an earlier run must go back to 0; keep
  // restores it afterwards.
  vars.SetFilter("");
  for (vars.GoTop(); !vars.Eof(); vars.Skip()) {
    auto it = frame::LogicalOf(vars, "lchosen") ? group_of.find(frame::TextOf(vars, "v_name"))
                                                : group_of.end();
    const int mark = it == group_of.end() ? 0 : it->second;
    // Rows that already hold the right mark are not rewritten.
    if (frame::IntOf(vars, "nsqlno") != mark) vars.Replace("nsqlno", engine::Value::Int(mark));
  }
}

}  // namespace velk::generation
