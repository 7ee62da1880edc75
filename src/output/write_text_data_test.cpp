// The text data file: a result stored as text is written by copying its field bytes, which must
// give exactly the lines of the engine's fixed-width export (nulls as blanks, deleted rows and
// rows the work area's filter hides left out); a result with a binary field type goes through
// the export itself.

#include <gtest/gtest.h>

#include <ostream>

#include "engine/dbf/copy.h"
#include "frame/scripted_screen.h"
#include "output/testing/output_fixture.h"
#include "output/useroptions.h"
#include "testing/temp_dir.h"

namespace velk::output {
namespace {

using engine::Value;
using testing::Slurp;

struct Case {
  const char* name;
  std::vector<engine::dbf::FieldSpec> fields;
  std::string filter;
  std::string expected;  // empty: only compared with the engine's export
};

// Shown as the case it is in test names.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class TextData : public ::testing::TestWithParam<Case> {};

TEST_P(TextData, SameBytesAsTheEnginesExport) {
  const Case& c = GetParam();
  test::TempDir dir;
  frame::ScriptedScreen screen;
  frame::Program p(dir.path(), screen);
  const std::string table = (dir.path() / "q1.dbf").string();
  engine::WorkArea& a = p.session.CreateTable(table, c.fields);
  // Rows: plain values, a row of nulls, a row marked deleted, a row with a zero and a blank text.
  auto row = [&](std::vector<Value> values) { a.Append(values); };
  auto values = [&](const char* text, int64_t n, bool l, bool null) {
    if (null) n = 0;
    std::vector<Value> v;
    for (const engine::dbf::FieldSpec& f : c.fields) {
      if (null && f.nullable) {
        v.push_back(Value::Null());
      } else if (f.type == 'C') {
        v.push_back(Value::Text(text));
      } else if (f.type == 'L') {
        v.push_back(Value::Logical(l));
      } else if (f.type == 'D') {
        v.push_back(Value::Day(engine::Date{engine::JulianDay(1999, 12, 31)}));
      } else {
        v.push_back(Value::Num(engine::Number::Exact(f.decimals > 0 ? n : n % 100, f.decimals)));
      }
    }
    return v;
  };
  row(values("ab", 1234, true, false));
  row(values("", 0, false, true));
  row(values("gone", 7, true, false));
  a.Go(3);
  a.Delete();
  row(values("", 0, false, false));
  row(values("xyz", -5, true, false));
  a.SetFilter(c.filter);

  const std::string ours = (dir.path() / "ours.DAT").string();
  WriteTextData(p, "q1", ours);
  a.CopyToText(dir.path() / "engine.DAT");
  EXPECT_EQ(Slurp(ours), Slurp(dir.path() / "engine.DAT"));
  if (!c.expected.empty()) {
    EXPECT_EQ(Slurp(ours), c.expected);
  }
  EXPECT_EQ(a.Recno(), 5u) << "the record pointer stays";
}

const std::vector<engine::dbf::FieldSpec> kStoredAsText = {
    {.name = "name", .type = 'C', .width = 4, .nullable = true},
    {.name = "amount", .type = 'N', .width = 7, .decimals = 2, .nullable = true},
    {.name = "flag", .type = 'L', .width = 1, .nullable = true},
    {.name = "day", .type = 'D', .width = 8, .nullable = true},
    {.name = "count", .type = 'N', .width = 3}};

INSTANTIATE_TEST_SUITE_P(Results, TextData,
                         ::testing::Values(Case{"StoredAsText", kStoredAsText, "",
                                                "ab    12.34T19991231 34\r\n"
                                                "                      0\r\n"
                                                "       0.00F19991231  0\r\n"
                                                "xyz   -0.05T19991231 -5\r\n"},
                                           Case{"Filtered", kStoredAsText, "amount <> 0", ""},
                                           Case{"WithAnIntegerField",
                                                {{.name = "name", .type = 'C', .width = 3},
                                                 {.name = "n", .type = 'I', .width = 4}},
                                                "",
                                                ""}),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           return std::string(i.param.name);
                         });

}  // namespace
}  // namespace velk::output
