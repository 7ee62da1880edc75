// The univariate statistics report written by the program on the shipped catalogue for tiny
// hand-made results: golden reports in both languages for each kind of run, and the figures
// recomputed from the rows by an independent reader (testing/check_ust.py over python3-dbfread).
#include "output/statistics_report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "definition/table_helpers.h"
#include "definition/testing/demo.h"
#include "engine/error.h"
#include "engine/value/cp1252.h"
#include "frame/text.h"
#include "testing/run_program.h"

namespace velk::output {
namespace {

namespace sfs = std::filesystem;
using definition::testing::DemoProgram;
using engine::Value;

std::string Read(const sfs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The report as UTF-8 lines without their trailing blanks, after checking that every line is 96
// characters ended by CR LF.
std::string Shown(const sfs::path& report) {
  const std::string bytes = Read(report);
  std::string out;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find("\r\n", at);
    EXPECT_NE(end, std::string::npos) << "the last line ends without CR LF";
    if (end == std::string::npos) end = bytes.size();
    EXPECT_EQ(end - at, 96u) << "line " << bytes.substr(at, end - at);
    out += frame::RTrim(engine::Cp1252ToUtf8(bytes.substr(at, end - at))) + "\n";
    at = end + 2;
  }
  return out;
}

// Compares with the golden file; VELK_UPDATE_GOLDEN=1 writes it instead.
void ExpectGolden(const std::string& name, const std::string& text) {
  const sfs::path golden = sfs::path(VELK_SOURCE_DIR) / "src/output/testdata" / name;
  if (std::getenv("VELK_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(golden, std::ios::binary) << text;
    return;
  }
  EXPECT_EQ(text, Read(golden)) << "golden file " << golden;
}

struct Column {
  const char* name;
  char type;
  int width;
  int decimals = 0;
};

const std::vector<Column> kCrossColumns = {
    {"personid", 'C', 8},   {"year", 'N', 4},     {"sex26", 'C', 1},
    {"intvdt99", 'C', 8},   {"age26", 'N', 3},    {"bthyr21", 'N', 4},
    {"hrwge29", 'N', 7, 2}, {"occtx29", 'C', 30}, {"aicswt26", 'N', 10, 4}};

using Row = std::vector<std::string>;

// 1999: a male and a female, one unit an outer join left empty (every not-applicable code), one
// holding the reserved and not-applicable codes of the catalogue, one value without a code, a
// date holding only its year; weights whose sum is a tie.
const std::vector<Row> k1999 = {
    {"00000001", "1999", "1", "19990115", "30", "1969", "12.50", "clerk", "100.5"},
    {"00000002", "1999", "2", "19990220", "45", "1954", "20.25", "", "200.25"},
    {"00000003", "1999", "9", "99999999", "999", "9999", "9999.99", "", "50.125"},
    {"00000004", "1999", "2", "20000115", "0", "1980", "0", "", "0.5"},
    {"00000005", "1999", "3", "1999    ", "998", "1975", "7.75", "", "49.5"},
    {"00000006", "1999", "1", "19990115", "120", "2001", "500", "", "1"}};
const std::vector<Row> k2000 = {
    {"00000001", "2000", "1", "20000301", "31", "1969", "13.10", "clerk", "101.25"},
    {"00000002", "2000", "2", "20001231", "46", "1954", "0", "", "199.75"}};

class StatisticsReport : public testing::Test {
 protected:
  void Open(std::string language) {
    d_ = std::make_unique<DemoProgram>(definition::testing::DemoOptions{.language = language});
    d_->Start();
    p().g.gcfnamewithoutpath = "statq";
    p().g.gcquerytbl = p().g.gcQuerydir + "statq";
  }
  frame::Program& p() { return *d_->p; }

  void Choose(std::initializer_list<const char*> names) {
    engine::WorkArea& v = p().session.Area("tblvarbi");
    const std::string filter = v.filter();
    v.SetFilter("");
    for (const char* n : names) d_->Tick("tblvarbi", "v_name", n, true);
    v.SetFilter(filter);
  }
  void Years(std::initializer_list<const char*> years) {
    for (const char* y : years) d_->Tick("tblyear", "cyear", y, true);
  }
  void Restriction(const char* and_or, const char* line, bool deleted = false) {
    engine::WorkArea& w = p().session.Area("tblwhere");
    w.AppendBlank();
    w.Replace("CAndOr", Value::Text(and_or));
    w.Replace("cwhereline", Value::Text(line));
    if (deleted) w.Delete();
  }

  // A result table of these columns and rows (texts as the fields show them).
  std::string Table(const std::string& dir, const std::string& name,
                    const std::vector<Column>& columns, const std::vector<Row>& rows) {
    std::vector<engine::dbf::FieldSpec> specs;
    for (const Column& c : columns) {
      specs.push_back({.name = c.name, .type = c.type, .width = c.width, .decimals = c.decimals});
    }
    const std::string path = dir + name + ".dbf";
    engine::WorkArea& t = p().session.CreateTable(path, specs);
    for (const Row& r : rows) {
      std::vector<Value> values;
      for (size_t i = 0; i < columns.size(); ++i) {
        values.push_back(columns[i].type == 'C' ? Value::Text(r[i])
                                                : Value::Num(*engine::Number::Parse(r[i])));
      }
      t.Append(values);
    }
    tables_.push_back(path);
    return name;
  }

  void Call(const std::string& results, std::string weight, std::string year, bool first,
            bool last) {
    WriteUnivariateReport(p(), {.query = {.result = results,
                                          .querydir = p().g.gcQuerydir,
                                          .queryname = "statq",
                                          .language = p().g.gclanguage},
                                .weight = std::move(weight),
                                .year = std::move(year),
                                .first = first,
                                .last = last,
                                .today = "2024/02/29"});
  }

  sfs::path ReportFile() { return frame::ToPath(p().g.gcQuerydir) / "statq.UST"; }

  // The independent recomputation: one table per section, with its weight column.
  void ExpectFiguresAgree(const std::vector<std::string>& weight_columns) {
    std::vector<std::string> args = {
        VELK_PYTHON, std::string(VELK_SOURCE_DIR) + "/src/output/testing/check_ust.py",
        ReportFile().string(), d_->programdir.string()};
    for (size_t i = 0; i < tables_.size(); ++i) {
      args.push_back(frame::ToPath(tables_[i]).string() + ":" + weight_columns[i]);
    }
    test::ToolResult r = test::RunTool(args, d_->root.path() / "check_ust.log");
    EXPECT_EQ(r.status, 0) << r.output;
  }

  std::unique_ptr<DemoProgram> d_;
  std::vector<std::string> tables_;
};

const std::initializer_list<const char*> kChosen = {"personid", "sex26",   "intvdt99", "age26",
                                                    "bthyr21",  "hrwge29", "occtx29"};

TEST_F(StatisticsReport, CrossSectionalRunOfTwoYearsGivesOneSectionPerYear) {
  Open("E");
  Choose(kChosen);
  Restriction("   ", "sex26 = '1'");
  Restriction("", "age26 > 100", true);
  Restriction("OR ", "sex26 = '2'");
  std::ofstream(ReportFile()) << "an earlier report";
  engine::WorkArea& vars = p().session.Area("tblvarbi");
  const std::string filter = vars.filter();
  const uint32_t recno = vars.Recno();

  const std::string result = Table(p().g.gcQuerydir, "statq", kCrossColumns, k1999);
  Call(result, "icswt26", "1999", true, false);
  // A run stopped after this call must not cost the user the earlier report.
  EXPECT_EQ(Read(ReportFile()), "an earlier report") << "the first call keeps the earlier report";
  EXPECT_EQ(vars.filter(), filter);
  EXPECT_EQ(vars.Recno(), recno);

  const std::string year = Table(p().g.gcTempdir, "X1A5Z9J3", kCrossColumns, k2000);
  Call(year, "icswt26", "2000", false, true);
  EXPECT_FALSE(sfs::exists(frame::ToPath(p().g.gcTempdir + "X1AUST.dbf")));
  EXPECT_FALSE(p().session.IsOpen("X1AUST"));
  ExpectGolden("cross_two_years_en.txt", Shown(ReportFile()));
  ExpectFiguresAgree({"aicswt26", "aicswt26"});
}

TEST_F(StatisticsReport, FrenchReport) {
  Open("F");
  Choose(kChosen);
  Call(Table(p().g.gcQuerydir, "statq", kCrossColumns, k1999), "icswt26", "1999", true, true);
  ExpectGolden("cross_fr.txt", Shown(ReportFile()));
  ExpectFiguresAgree({"aicswt26"});
}

TEST_F(StatisticsReport, LongitudinalRunTakesTheYearOfEachColumn) {
  Open("E");
  p().g.gllongitudinal = true;
  Choose({"personid", "sex26", "age26"});
  Years({"1998", "1999", "1997"});
  const std::vector<Column> columns = {{"personid", 'C', 8},
                                       {"sex26", 'C', 1},
                                       {"age26_1998", 'N', 3},
                                       {"age26_1999", 'N', 3},
                                       {"ailgwt26", 'N', 10, 4}};
  const std::vector<Row> rows = {{"00000001", "1", "29", "30", "250.0001"},
                                 {"00000002", "2", "44", "999", "749.9999"},
                                 {"00000003", "2", "998", "46", "0"}};
  Call(Table(p().g.gcQuerydir, "statq", columns, rows), "ilgwt26", "1999", true, true);
  ExpectGolden("longitudinal_en.txt", Shown(ReportFile()));
  ExpectFiguresAgree({"ailgwt26"});
}

TEST_F(StatisticsReport, PanelRunWeighsByItsLatestYear) {
  Open("E");
  p().g.gllongitudinal = true;
  p().g.gcPanel = "1";
  Choose({"sex26"});
  Years({"1998", "1999"});
  const std::vector<Column> columns = {
      {"sex26", 'C', 1}, {"awt_1998", 'N', 10, 4}, {"awt_1999", 'N', 10, 4}};
  Call(Table(p().g.gcQuerydir, "statq", columns, {{"1", "5", "7"}, {"2", "0", "3"}}), "wt", "1999",
       true, true);
  const std::string shown = Shown(ReportFile());
  EXPECT_NE(shown.find("Sum of weights for all records on file =            10\n"),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("Reference year 1999L   Character(1)   Weight field = WT\n"),
            std::string::npos);
  ExpectFiguresAgree({"awt_1999"});
}

TEST_F(StatisticsReport, NoRowsAndIdentifiersOnly) {
  Open("F");
  Choose({"personid"});
  const std::vector<Column> columns = {{"personid", 'C', 8}, {"aicswt26", 'N', 10, 4}};
  Call(Table(p().g.gcQuerydir, "statq", columns, {}), "icswt26", "1999", true, false);
  Call(Table(p().g.gcTempdir, "X1A5Z9J3", columns, {{"00000001", "1.5"}}), "icswt26", "2000", false,
       true);
  ExpectGolden("empty_and_identifiers_fr.txt", Shown(ReportFile()));
  ExpectFiguresAgree({"aicswt26", "aicswt26"});
}

// A result of a few thousand rows: an amount with more distinct values than the report gathers by
// value (it then reads the column row by row), dates of many days, a code held by no row, and a
// row marked deleted; the figures recomputed independently.
TEST_F(StatisticsReport, ManyRowsAndValues) {
  Open("E");
  Choose({"sex26", "intvdt99", "age26", "hrwge29"});
  const std::vector<Column> columns = {{"personid", 'C', 8},   {"sex26", 'C', 1},
                                       {"intvdt99", 'C', 8},   {"age26", 'N', 3},
                                       {"hrwge29", 'N', 7, 2}, {"aicswt26", 'N', 10, 4}};
  std::vector<Row> rows;
  for (int i = 0; i < 3000; ++i) {
    char date[16], wage[16], weight[16];
    std::snprintf(date, sizeof date, "%04d%02d%02d", 1990 + i % 11, 1 + i % 12, 1 + i % 28);
    const int hundredths = (i * 7919) % 50000;
    std::snprintf(wage, sizeof wage, "%d.%02d", hundredths / 100, hundredths % 100);
    std::snprintf(weight, sizeof weight, "%d.%04d", 50 + i % 900, (i * 7919) % 10000);
    rows.push_back({std::to_string(10000000 + i), i % 5 == 0 ? "9" : std::to_string(1 + i % 2),
                    i % 50 == 0 ? "99999999" : date, std::to_string(i % 97 == 0 ? 999 : i % 121),
                    i % 41 == 0 ? "9999.99" : wage, weight});
  }
  const std::string result = Table(p().g.gcQuerydir, "statq", columns, rows);
  engine::WorkArea& t = p().session.Area(result);
  t.Go(17);
  t.Delete();
  Call(result, "icswt26", "1999", true, true);
  const std::string shown = Shown(ReportFile());
  EXPECT_NE(shown.find("Number of records on file              =         2,999\n"),
            std::string::npos)
      << shown;
  ExpectFiguresAgree({"aicswt26"});
}

// A call that fails (here the year's table lacks the weight column) removes the line table kept
// open since the first call, so the stopped run leaves neither a report nor a stale table.
TEST_F(StatisticsReport, FailedCallRemovesTheKeptLineTable) {
  Open("E");
  Choose({"sex26"});
  const sfs::path line_table = frame::ToPath(p().g.gcTempdir + "X1AUST.dbf");
  Call(
      Table(p().g.gcQuerydir, "statq", {{"sex26", 'C', 1}, {"aicswt26", 'N', 10, 4}}, {{"1", "2"}}),
      "icswt26", "1999", true, false);
  EXPECT_TRUE(p().session.IsOpen("X1AUST"));
  EXPECT_TRUE(sfs::exists(line_table));
  const std::string year = Table(p().g.gcTempdir, "X1A5Z9J3", {{"sex26", 'C', 1}}, {{"2"}});
  EXPECT_THROW(Call(year, "icswt26", "2000", false, true), engine::Error);
  EXPECT_FALSE(p().session.IsOpen("X1AUST"));
  EXPECT_FALSE(sfs::exists(line_table));
  EXPECT_FALSE(sfs::exists(ReportFile()));
}

}  // namespace
}  // namespace velk::output
