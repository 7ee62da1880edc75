// The output files checked by a reader written apart from the program (testing/check_outputs.py,
// run by the system's python with dbfread): the program text's syntax, the data file read back by
// the layout's positions, the dictionary's entries against the catalogue rows.

#include <gtest/gtest.h>

#include <ostream>

#include "output/testing/output_fixture.h"
#include "testing/run_program.h"

namespace velk::output {
namespace {

using testing::OutputFixture;

std::string Check(OutputFixture& f, std::vector<std::string> args) {
  args.insert(args.begin(),
              {VELK_PYTHON, std::string(VELK_SOURCE_DIR) + "/src/output/testing/check_outputs.py"});
  const test::RunResult r = test::RunProgram(args, f.demo.root.path());
  return r.status == 0 ? "" : "status " + std::to_string(r.status) + "\n" + r.out + r.err;
}

struct Case {
  const char* name;
  const char* language;
  bool longitudinal;
};

// Shown as the case it is in test names.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class IndependentChecks : public ::testing::TestWithParam<Case> {};

TEST_P(IndependentChecks, LintRereadAndDictionary) {
  OutputFixture f(GetParam().language);
  if (GetParam().longitudinal) {
    f.MakeLongitudinal();
  } else {
    f.MakeCrossSection();
  }
  f.WriteAll();
  const std::string dat = f.WriteDat().string();
  EXPECT_EQ(Check(f, {"lint", f.File(".LAY"), f.File(".LAB"), f.File(".COD")}), "");
  EXPECT_EQ(Check(f, {"reread", f.File(".LAY"), dat, f.ResultPath()}), "");
  EXPECT_EQ(
      Check(f, {"dic", f.File(".DIC"), f.ResultPath(), f.programdir_text(), GetParam().language}),
      "");
}

INSTANTIATE_TEST_SUITE_P(Results, IndependentChecks,
                         ::testing::Values(Case{"CrossSectionEnglish", "E", false},
                                           Case{"CrossSectionFrench", "F", false},
                                           Case{"Longitudinal", "E", true}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// A result column wider than its catalogue length: the layout still reads the data file right.
TEST(IndependentChecks, ColumnWiderThanItsCatalogueLength) {
  OutputFixture f;
  f.MakeResult({{"resp99", 'C', 5}, {"age26", 'N', 6}, {"personid", 'C', 8}},
               {{"01", "42", "00000101"}, {"02", "999", "00000102"}});
  f.WriteAll();
  const std::string dat = f.WriteDat().string();
  EXPECT_EQ(Check(f, {"reread", f.File(".LAY"), dat, f.ResultPath()}), "");
  EXPECT_EQ(Check(f, {"lint", f.File(".LAY"), f.File(".LAB"), f.File(".COD")}), "");
}

}  // namespace
}  // namespace velk::output
