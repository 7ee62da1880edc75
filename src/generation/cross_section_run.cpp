#include "generation/cross_section_run.h"

#include <map>
#include <system_error>

#include "engine/command/command.h"

namespace velk::generation {
namespace {

namespace sfs = std::filesystem;

engine::WorkArea& OpenShared(engine::Session& s, const std::string& alias, const sfs::path& path) {
  return s.Use(
      path.string(),
      engine::OpenOptions{
          .mode = engine::dbf::OpenMode::kShared, .alias = alias, .area = 0, .select = false});
}

void CloseIfOpen(engine::Session& s, const std::string& alias) {
  if (s.IsOpen(alias)) s.Close(alias);
}

// Rows whose jobid the join left null take the person's main job from the labour summary (a
// main job that names no job, or a reserved code, stays as it is), or the not-applicable code
// when the person has no labour summary row.
void FillMainJob(engine::Session& s, const YearCommands& y, const std::string& not_applicable,
                 CommandProtocol& protocol) {
  protocol.Opening(y.labrsumm->path);
  engine::WorkArea& labour = OpenShared(s, y.labrsumm->alias, y.labrsumm->path);
  protocol.Opened();
  std::map<std::string, engine::Value> main_job;
  const int person = labour.RequireField("personid"), job = labour.RequireField("mnjob28");
  for (labour.GoTop(); !labour.Eof(); labour.Skip()) {
    engine::Value id = labour.Get(person);
    if (id.is_text()) main_job.try_emplace(id.text(), labour.Get(job));
  }
  s.Close(y.labrsumm->alias);

  engine::WorkArea& joined = s.Area(y.joined);
  const int jobid = joined.RequireField("jobid"), id = joined.RequireField("personid");
  std::optional<engine::Number> code = engine::Number::Parse(not_applicable);
  engine::Value missing = code ? engine::Value::Num(*code) : engine::Value::Null();
  for (joined.GoTop(); !joined.Eof(); joined.Skip()) {
    if (!joined.Get(jobid).is_null()) continue;
    engine::Value p = joined.Get(id);
    auto found = p.is_text() ? main_job.find(p.text()) : main_job.end();
    joined.Replace(jobid, found != main_job.end() ? found->second : missing);
  }
}

}  // namespace

YearOutcome RunYearCommands(engine::Session& s, const YearCommands& y, CommandProtocol& protocol,
                            const std::string& result_alias, const sfs::path& tempdir) {
  if (y.groups.empty()) return YearOutcome::kDone;
  for (const GroupCommand& g : y.groups) {
    for (const OpenTable& t : g.tables) {
      protocol.Opening(t.path);
      OpenShared(s, t.alias, t.path);
    }
    protocol.Opened();
    if (protocol.Stopped()) return YearOutcome::kStopped;
    if (!protocol.Run(g.select)) return YearOutcome::kStopped;
    CloseIfOpen(s, g.target);
    for (const OpenTable& t : g.tables) CloseIfOpen(s, t.alias);
  }

  for (const GroupCommand& g : y.groups) {
    engine::WorkArea& a = OpenShared(s, g.target, tempdir / (g.target + ".dbf"));
    for (const std::string& key : y.index_keys) a.IndexOn(key, key);
  }
  if (!protocol.Run(y.joining)) return YearOutcome::kStopped;

  if (!y.not_applicable.empty()) {
    s.Select(y.joined);
    engine::command::Execute(s, y.not_applicable);
  }
  if (y.labrsumm) FillMainJob(s, y, y.jobid_not_applicable, protocol);

  if (!protocol.Run(y.final_select)) return YearOutcome::kStopped;
  if (y.append) {
    s.Select(result_alias);
    if (!protocol.Run(*y.append)) return YearOutcome::kStopped;
    s.Select(y.appended);
  }
  return YearOutcome::kDone;
}

void RemoveTemporaryTables(engine::Session& s, const YearCommands& y, const sfs::path& tempdir) {
  for (const std::string& t : y.temporary) {
    CloseIfOpen(s, t);
    std::error_code ec;
    sfs::remove(tempdir / (t + ".dbf"), ec);
    sfs::remove(tempdir / (t + ".cdx"), ec);
  }
}

}  // namespace velk::generation
