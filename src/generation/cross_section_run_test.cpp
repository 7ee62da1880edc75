#include "generation/cross_section_run.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "definition/testing/demo.h"
#include "engine/command/command.h"
#include "generation/cross_section_query.h"
#include "tests/dbf_readers/run_program.h"

namespace velk::generation {
namespace {

namespace sfs = std::filesystem;

// Runs every command at once, as the protocol does after listing it.
class DirectProtocol : public CommandProtocol {
 public:
  explicit DirectProtocol(engine::Session& s) : s_(s) {}
  bool Run(const Command& c) override {
    listed.push_back(c.Text());
    engine::command::Execute(s_, c.Text());
    return true;
  }
  bool Stopped() override { return false; }
  std::vector<std::string> listed;

 private:
  engine::Session& s_;
};

std::string Quote(const sfs::path& p) {
  const std::string s = p.string();
  if (s.find('\'') == std::string::npos) return "'" + s + "'";
  if (s.find('"') == std::string::npos) return "\"" + s + "\"";
  return "[" + s + "]";
}

// Nines of the width; a Decimal's last d of them after the point.
std::string Nines(const ChosenVariable& v) {
  const size_t point = v.length.find('.');
  const int width = std::stoi(v.length.substr(0, point));
  const int decimals = point == std::string::npos ? 0 : v.length[point + 1] - '0';
  if (v.type == "Decimal") {
    if (decimals == 0) return std::string(static_cast<size_t>(width - 1), '9');
    return std::string(static_cast<size_t>(width - 1 - decimals), '9') + "." +
           std::string(static_cast<size_t>(decimals), '9');
  }
  if (v.type == "Character" || v.type == "Date" || v.type == "Text" || v.type == "Numeric") {
    return std::string(static_cast<size_t>(width), '9');
  }
  return {};
}

engine::WorkArea& OpenLinks(frame::Program& p) {
  if (!p.session.IsOpen("tbltable")) {
    p.session.Use("tbltable", engine::OpenOptions{.mode = engine::dbf::OpenMode::kShared,
                                                  .alias = "tbltable",
                                                  .area = 0,
                                                  .select = false});
  }
  return p.session.Area("tbltable");
}

// The query q1 of the demo program's query directory.
CommandInputs InputsOf(definition::testing::DemoProgram& d, std::string where,
                       std::string order_by) {
  return CommandInputs{.quote = Quote,
                       .datadir = sfs::path(d.p->cdatadir),
                       .tempdir = sfs::path(d.p->g.gcTempdir),
                       .result = d.programdir / "queries" / "q1.dbf",
                       .database = d.programdir / "queries" / "queries.dbc",
                       .where = std::move(where),
                       .order_by = std::move(order_by)};
}

struct RunCase {
  const char* name;  // the case of cross_section_check.py
  const char* unit;  // cunitanno
  bool main_job;
  const char* weight;
  std::vector<const char*> variables;
  std::vector<const char*> years;
  const char* where;
  const char* order_by;
};

class CrossSectionRun : public ::testing::TestWithParam<RunCase> {};

void ChooseUnit(definition::testing::DemoProgram& d, const std::string& unit) {
  engine::WorkArea& a = d.p->session.Area("tblanaly");
  a.SetFilter("");
  for (a.GoTop(); !a.Eof(); a.Skip()) {
    engine::Value n = a.Get("cunitanno");
    a.Replace("lchosen", engine::Value::Logical(n.is_text() && n.text() == unit));
  }
}

// The main-job link of jobsect, as the run puts it in tbltable.
void MainJobLink(engine::WorkArea& t) {
  for (t.GoTop(); !t.Eof(); t.Skip()) {
    engine::Value n = t.Get("tablename");
    if (!n.is_text() || n.text().rfind("jobsect ", 0) != 0) continue;
    t.Replace("Chldkey2", engine::Value::Text("jobid"));
    t.Replace("uniqueid", engine::Value::Text(""));
    t.Replace("parent", engine::Value::Text("labrsumm"));
    t.Replace("Parkey2", engine::Value::Text("mnjob28"));
  }
}

TEST_P(CrossSectionRun, AnswersTheQuestionAsSqliteDoes) {
  const RunCase& c = GetParam();
  definition::testing::DemoProgram d;
  d.Start();
  frame::Program& p = *d.p;
  p.g.glSortvar = true;
  ChooseUnit(d, c.unit);
  for (const char* v : c.variables) d.Tick("tblvarbi", "v_name", v, true);
  engine::WorkArea& links = OpenLinks(p);
  if (c.main_job) MainJobLink(links);
  const CommandInputs in = InputsOf(d, c.where, c.order_by);
  const sfs::path result = in.result;
  DirectProtocol protocol(p.session);
  std::vector<std::string> years;
  for (size_t k = 0; k < c.years.size(); ++k) {
    CrossSectionQuery q =
        ReadCrossSectionQuery(p, c.years[k], c.main_job, c.weight, ReadJoinLinks(p), Nines);
    YearCommands y = BuildYearCommands(q, k == 0, in);
    ASSERT_EQ(RunYearCommands(p.session, y, protocol, "q1", in.tempdir), YearOutcome::kDone);
    RemoveTemporaryTables(p.session, y, in.tempdir);
    years.emplace_back(c.years[k]);
  }
  // The result is registered in the queries database and open under the query's name.
  ASSERT_TRUE(p.session.IsOpen("q1"));
  EXPECT_TRUE(p.session.Area("q1").registration().has_value());
  p.session.Close("q1");
  for (const auto& e : sfs::directory_iterator(in.tempdir)) {
    EXPECT_NE(e.path().filename().string().rfind("X1A5Z9J", 0), 0u) << e.path();
  }

  std::vector<std::string> args = {
      "/usr/bin/python3", std::string(VELK_GENERATION_FIXTURES) + "/cross_section_check.py", c.name,
      p.cdatadir, result.string()};
  args.insert(args.end(), years.begin(), years.end());
  test::RunResult r = test::RunProgram(args, d.root.path());
  std::cout << c.name << ": " << r.out;
  EXPECT_EQ(r.status, 0) << r.out << r.err << "\nlisting:\n"
                         << [&] {
                              std::string s;
                              for (const std::string& t : protocol.listed) s += t + "\n";
                              return s;
                            }();
}

// A protocol that stops the run when the given command comes up.
class StoppingProtocol : public DirectProtocol {
 public:
  StoppingProtocol(engine::Session& s, size_t stop_at) : DirectProtocol(s), stop_at_(stop_at) {}
  bool Run(const Command& c) override {
    if (listed.size() + 1 == stop_at_) return false;
    return DirectProtocol::Run(c);
  }

 private:
  size_t stop_at_;
};

TEST(CrossSectionStop, AStoppedYearRunsNothingFurther) {
  definition::testing::DemoProgram d;
  d.Start();
  frame::Program& p = *d.p;
  d.Tick("tblvarbi", "v_name", "age26", true);
  OpenLinks(p);
  const CommandInputs in = InputsOf(d, "", "");
  const sfs::path result = in.result;
  YearCommands y = BuildYearCommands(
      ReadCrossSectionQuery(p, "1996", false, "icswt26", ReadJoinLinks(p), Nines), true, in);
  StoppingProtocol protocol(p.session, 2);  // the joining SELECT
  EXPECT_EQ(RunYearCommands(p.session, y, protocol, "q1", in.tempdir), YearOutcome::kStopped);
  EXPECT_EQ(protocol.listed.size(), 1u);
  EXPECT_FALSE(sfs::exists(result));
  // The group table stays for the clean-up, which removes it.
  EXPECT_TRUE(p.session.IsOpen("X1A5Z9J1"));
  RemoveTemporaryTables(p.session, y, in.tempdir);
  EXPECT_FALSE(sfs::exists(in.tempdir / "X1A5Z9J1.dbf"));
  EXPECT_FALSE(sfs::exists(in.tempdir / "X1A5Z9J1.cdx"));
}

INSTANTIATE_TEST_SUITE_P(DemoQueries, CrossSectionRun,
                         ::testing::Values(RunCase{"person",
                                                   "01",
                                                   false,
                                                   "icswt26",
                                                   {"age26", "sex26", "totin34", "hlth36", "sex21"},
                                                   {"1996"},
                                                   " WHERE age26 > 30",
                                                   " ORDER BY totin34 DESC, personid ASC"},
                                           RunCase{"household",
                                                   "11",
                                                   false,
                                                   "ihhwt26",
                                                   {"region26", "hhsiz25"},
                                                   {"1995", "1996", "1997"},
                                                   "",
                                                   ""},
                                           RunCase{"main_job",
                                                   "01",
                                                   true,
                                                   "ilbwt26",
                                                   {"lfsta28", "indus29", "hrwge29"},
                                                   {"1996", "1997"},
                                                   "",
                                                   ""}),
                         [](const ::testing::TestParamInfo<RunCase>& i) {
                           return std::string(i.param.name);
                         });

}  // namespace
}  // namespace velk::generation
