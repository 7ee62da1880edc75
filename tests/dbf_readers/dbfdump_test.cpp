// The dump tool, run as a program on tables the engine wrote.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/dbf/table.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace velk::engine::dbf {
namespace {

test::RunResult Dump(std::vector<std::string> args, const fs::Path& scratch) {
  args.insert(args.begin(), VELK_DBFDUMP);
  return test::RunProgram(std::move(args), scratch);
}

TEST(Dbfdump, PrintsHeaderFieldsAndRecords) {
  test::TempDir t;
  fs::Path p = t.path() / "dump.dbf";
  {
    std::vector<FieldSpec> specs = {{.name = "NAME", .type = 'C', .width = 5, .nullable = true},
                                    {.name = "AMOUNT", .type = 'N', .width = 6, .decimals = 2},
                                    {.name = "NOTE", .type = 'M'},
                                    {.name = "FLAG", .type = 'L'}};
    CreateOptions options;
    options.backlink = "db/systemdb.dbc";
    auto tab = Table::Create(p, specs, options);
    tab->Append({{Value::Text("ab"), Value::Num(*Number::Parse("-1.5")),
                  Value::Text("two\r\nlines\tand a tab"), Value::Logical(true)}});
    tab->Append({{Value::Null(), Value::Int(7)}});
    tab->SetDeleted(2, true);
  }
  test::RunResult r = Dump({p.string()}, t.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "version      0x30\n"
            "records      2\n"
            "header       456\n"
            "record       18\n"
            "table flags  0x02\n"
            "backlink     db/systemdb.dbc\n"
            "memo         " +
                (t.path() / "dump.fpt").string() +
                "\n"
                "fields       4\n"
                "    1  NAME        C    5   0  nullable\n"
                "    2  AMOUNT      N    6   2\n"
                "    3  NOTE        M    4   0\n"
                "    4  FLAG        L    1   0\n"
                "\n"
                "1   'ab   ' -1.5 'two\\r\\nlines\\tand a tab' .T.\n"
                "2 * .NULL. 7 '' .F.\n");

  r = Dump({"--tsv", p.string()}, t.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "'ab   '\t-1.5\t'two\\r\\nlines\\tand a tab'\t.T.\n"
            ".NULL.\t7\t''\t.F.\n");
}

TEST(Dbfdump, ReportsRefusalsAndBadUsage) {
  test::TempDir t;
  fs::Path junk = t.path() / "junk.dbf";
  std::ofstream(junk) << "not a table at all, but long enough to hold a header";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;  // part of the message
  } cases[] = {
      {{junk.string()}, 1, "(error 15)"},
      {{(t.path() / "missing.dbf").string()}, 1, "(error 1)"},
      {{}, 2, "usage"},
      {{"--bogus", junk.string()}, 2, "usage"},
      {{junk.string(), junk.string()}, 2, "usage"},
  };
  for (const Case& c : cases) {
    test::RunResult r = Dump(c.args, t.path());
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
}  // namespace velk::engine::dbf
