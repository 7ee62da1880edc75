// The sweep: for every unit of analysis and every type of analysis it is offered in, runs over
// the larger demo data (300 persons a year) that together choose every variable the unit offers,
// each result compared with the same question answered by hand in SQLite (testdata/
// sweep_check.py plans the runs from the catalogue sources and checks them). A run the checker
// marks as a known fault is run and checked all the same; it is reported, not failed. A run the
// checker marks "refused CODE" must be refused with that message before any command.
// VELK_SWEEP_KEEP=DIR keeps every result there, with the checker's command line, to look into a
// failure by hand.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "definition/unit_type.h"
#include "definition/years.h"
#include "frame/rows.h"
#include "frame/window_set.h"
#include "generation/run_control.h"
#include "generation/testing/demo_query.h"
#include "generation/testing/run_outputs.h"
#include "queryfiles/install.h"
#include "queryfiles/save_commands.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace velk::generation {
namespace {

using testing::DemoQuery;
namespace fs = engine::fs;

struct SweepRun {
  std::string kind, unit, weight, span;
  std::vector<std::string> variables;
  std::string known;  // empty, or why the run is a known fault
};

std::vector<std::string> Split(const std::string& text, char by) {
  std::vector<std::string> out;
  std::string piece;
  std::istringstream in(text);
  while (std::getline(in, piece, by)) out.push_back(piece);
  if (!text.empty() && text.back() == by) out.emplace_back();
  return out;
}

std::string Join(const std::vector<std::string>& parts, const char* by) {
  std::string out;
  for (const std::string& s : parts) out += (out.empty() ? "" : by) + s;
  return out;
}

const std::string& Checker() {
  static const std::string path = std::string(VELK_GENERATION_FIXTURES) + "/sweep_check.py";
  return path;
}

std::vector<SweepRun> Plan(const std::string& kind) {
  const std::vector<std::string> args = {"/usr/bin/python3", Checker(), "plan"};
  const velk::test::TempDir scratch;
  test::RunResult r = test::RunProgram(args, scratch.path());
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  std::vector<SweepRun> runs;
  for (const std::string& line : Split(r.out, '\n')) {
    std::vector<std::string> f = Split(line, '|');
    if (f.size() != 6 || f[0] != kind) continue;
    runs.push_back({f[0], f[1], f[2], f[3], Split(f[4], ','), f[5]});
  }
  return runs;
}

// Defines one query of the plan on the screens' tables, as the type switch, the panel grid and
// the variables and years grids leave it.
void Define(DemoQuery& x, const SweepRun& run) {
  frame::Program& p = x.p();
  std::vector<const char*> variables, years;
  for (const std::string& v : run.variables) variables.push_back(v.c_str());
  const std::vector<std::string> span = Split(run.span, ',');
  // The type chosen as the option group does it: by years and by panel, the years before 1992
  // are not usable.
  if (run.kind != "cross") {
    definition::opgTypeAnal_InteractiveChange(*x.d.q, run.kind == "panel"
                                                          ? definition::kLongitudinalPanel
                                                          : definition::kLongitudinalYear);
  }
  // The unit picked from the combo, which offers the units of the type.
  const std::vector<std::string> units = x.d.Column("tblanaly", "cunitanno", false);
  const auto at = std::find(units.begin(), units.end(), run.unit);
  if (at == units.end()) throw std::logic_error("unit not offered: " + run.unit);
  definition::CboUnitanal_DropDown(*x.d.q);
  definition::CboUnitanal_Click(*x.d.q, static_cast<int>(at - units.begin()) + 1);
  x.d.screen.Clear();  // the test's program has no menu bar for the switches to redraw
  x.NameTheQuery();    // the switches start a new query
  if (run.kind == "panel") {
    x.ChoosePanel(run.span);
  } else {
    p.g.gllongitudinal = run.kind == "years";
    p.g.gcPanel = "0";
    for (const std::string& y : span) years.push_back(y.c_str());
  }
  p.session.Area("tblvarbi").SetFilter("");
  x.Choose({run.unit.c_str(), run.weight.c_str(), variables, years, "", {}});
  x.d.GoTo("tblanaly", "cunitanno", run.unit);  // where the combo leaves the units' table
}

// Runs the query on screen; what the run showed when it showed a message, else empty.
std::string Submit(DemoQuery& x) {
  submitquery(x.p(), BuiltInGenerators(testing::QuietOutputs()));
  std::string shown;
  for (const auto& e : x.d.screen.shown()) shown += e.code + " " + e.text + e.fatal.message + "\n";
  return x.d.screen.MessageCodes().empty() ? std::string() : "the run showed:\n" + shown;
}

// Defines and runs one query of the plan; the checker's verdict, or what kept the run from one.
std::string RunAndCheck(const SweepRun& run) {
  // The larger demo set: persons who leave the panel, families without a year-end record and
  // the like, which 12 persons a year seldom hold.
  DemoQuery x({.data = definition::testing::Data::kLarge});
  frame::Program& p = x.p();
  Define(x, run);
  if (std::string shown = Submit(x); !shown.empty()) return shown;
  const std::string columns = x.CloseCompleteResult();
  fs::Path result = x.querydir / "q1.dbf";
  // VELK_SWEEP_KEEP names a directory that keeps each result, to check it again by hand.
  if (const char* keep = std::getenv("VELK_SWEEP_KEEP")) {
    static int n = 0;
    const fs::Path kept =
        fs::Path(keep) / (run.kind + run.unit + "_" + std::to_string(++n) + ".dbf");
    std::filesystem::copy_file(result, kept, std::filesystem::copy_options::overwrite_existing);
    result = kept;
  }
  const std::vector<std::string> args = {
      "/usr/bin/python3", Checker(),       "check",  run.kind,
      run.unit,           run.weight,      run.span, Join(run.variables, ","),
      p.cdatadir,         result.string(), columns};
  test::RunResult r = test::RunProgram(args, x.d.root.path());
  if (r.status == 0) return {};
  return r.out + r.err + (std::getenv("VELK_SWEEP_KEEP") ? "checked by: " + Join(args, " ") : "");
}

// Defines one query of the plan that the run must refuse with `code` before any command: what
// kept it from that, else empty.
std::string RunRefused(const SweepRun& run, const std::string& code) {
  DemoQuery x;
  Define(x, run);
  submitquery(x.p(), BuiltInGenerators(testing::QuietOutputs()));
  std::string out;
  if (x.d.screen.MessageCodes() != std::vector<std::string>{code}) {
    out += "the run did not show " + code + " alone:\n";
    for (const auto& e : x.d.screen.shown()) out += e.code + " " + e.text + "\n";
  }
  if (fs::FileExists(x.querydir / "q1.dbf")) out += "a result was made\n";
  return out;
}

class Sweep : public ::testing::TestWithParam<const char*> {};

TEST_P(Sweep, EveryUnitEveryVariableAnswersAsSqliteDoes) {
  const std::vector<SweepRun> runs = Plan(GetParam());
  ASSERT_FALSE(runs.empty());
  for (const SweepRun& run : runs) {
    const std::string what = run.kind + " unit " + run.unit + " (" + run.span + ", " + run.weight +
                             "): " + Join(run.variables, ",");
    if (run.known.starts_with("refused ")) {
      if (std::string verdict = RunRefused(run, run.known.substr(8, 6)); !verdict.empty()) {
        ADD_FAILURE() << what << "\n  " << run.known << "\n" << verdict;
      }
      continue;
    }
    const std::string verdict = RunAndCheck(run);
    if (!run.known.empty()) {
      std::cout << (verdict.empty() ? "known fault, not shown by this data: " : "known fault: ")
                << what << "\n  " << run.known << "\n"
                << verdict;
      continue;
    }
    if (!verdict.empty()) ADD_FAILURE() << what << "\n" << verdict;
  }
}

INSTANTIATE_TEST_SUITE_P(DemoData, Sweep, ::testing::Values("cross", "years", "panel"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                           return std::string(i.param);
                         });

// Saved after the run that followed its definition, opened again by runquery (as Open does) and
// run once more: the same result, for each type of analysis.
TEST(SweepReopened, ASavedQueryRunsAsItDidJustAfterDefinition) {
  const struct {
    const char* kind;
    const char* unit;
    const char* known;  // why the case is a known fault, or empty
  } cases[] = {{"cross", "11", ""},
               {"years", "01", ""},
               {"years", "05", ""},
               {"panel", "02", ""},
               {"panel", "05", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " unit " + c.unit);
    std::optional<SweepRun> run;
    for (const SweepRun& r : Plan(c.kind)) {
      if (!run && r.unit == c.unit && r.known.empty()) run = r;
    }
    ASSERT_TRUE(run.has_value());
    DemoQuery x;
    Define(x, *run);
    ASSERT_EQ(Submit(x), "");
    x.CloseCompleteResult();
    const fs::Path defined = x.d.root.path() / "defined.dbf";
    std::filesystem::copy_file(x.querydir / "q1.dbf", defined);

    const fs::Path dir = x.d.root.path() / "saved", saved = dir / "again.SQT";
    const std::string data = testing::SaveAsAndEnd(x.d, saved);
    ASSERT_EQ(x.d.screen.MessageCodes(), std::vector<std::string>{"I00001"});
    ASSERT_EQ(x.d.screen.MessageCodes(), std::vector<std::string>{"I00001"});

    test::RunResult r = test::RunProgram({VELK_RUNQUERY, "--program", x.d.programdir.string(),
                                          "--data", data, "--set", "keeptab=on", saved.string()},
                                         x.d.root.path());
    if (const char* keep = std::getenv("VELK_SWEEP_KEEP")) {
      std::filesystem::copy(dir, fs::Path(keep) / (std::string("saved_") + c.kind + c.unit),
                            std::filesystem::copy_options::recursive |
                                std::filesystem::copy_options::overwrite_existing);
    }
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    r = test::RunProgram(
        {"/usr/bin/python3", Checker(), "same", defined.string(), (dir / "again.dbf").string()},
        x.d.root.path());
    if (*c.known != 0) {
      std::cout << c.kind << " unit " << c.unit << ": " << c.known
                << (r.status == 0 ? " (not shown)\n" : "\n" + r.out);
      continue;
    }
    EXPECT_EQ(r.status, 0) << r.out << r.err;
  }
}

}  // namespace
}  // namespace velk::generation
