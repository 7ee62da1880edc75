// The fast paths of a SELECT on bytes that other programs write: numbers with leading zeros,
// blanks or trailing blanks, logicals and dates the engine does not write, nulls of a result
// table. Each command must write what the general evaluation writes (GeneralRows); a few results
// are checked as values too.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/command/command.h"
#include "engine/dbf/table.h"
#include "testing/temp_dir.h"

namespace velk::engine::command {
namespace {

// Writes a table whose records hold the given field bytes as they stand.
void WriteRaw(const fs::Path& path, const std::vector<dbf::FieldSpec>& specs,
              const std::vector<std::vector<std::string>>& records) {
  auto t = dbf::Table::Create(path, specs);
  for (const std::vector<std::string>& fields : records) {
    std::string r = " ";
    for (size_t f = 0; f < fields.size(); ++f) {
      ASSERT_EQ(fields[f].size(), static_cast<size_t>(t->fields()[f].width)) << fields[f];
      r += fields[f];
    }
    t->AppendRecord(r);
  }
  t->FlushAppends();
}

class BytePathsTest : public testing::Test {
 protected:
  void SetUp() override {
    session_.set_default_dir(dir_.path());
    session_.set_exact(true);
    // k N(4) | c C(3) | a N(5,2) | l L | d D
    const std::vector<dbf::FieldSpec> person = {
        {.name = "k", .type = 'N', .width = 4},
        {.name = "c", .type = 'C', .width = 3},
        {.name = "a", .type = 'N', .width = 5, .decimals = 2},
        {.name = "l", .type = 'L'},
        {.name = "d", .type = 'D'}};
    WriteRaw(dir_.path() / "p.dbf", person,
             {
                 {"   7", "ab ", " 1.50", "T", "19960131"},  // the engine's form throughout
                 {"   8", "ab ", "  1.5", "F", "19960230"},  // one decimal short, no such date
                 {"0009", "cd ", " 2.25", "Y", "        "},  // leading zeros, Y, a blank date
                 {"    ", "ef ", "     ", "?", "abcdefgh"},  // blank numbers, garbage
                 {"  -0", "gh ", "-0.00", "T", "19960101"},  // minus zero
                 {"  12", "ab ", "-1.25", "F", "19960101"},
             });
    // The joined table: keys in the file's order but written differently.
    WriteRaw(dir_.path() / "q.dbf",
             {{.name = "k", .type = 'N', .width = 4},
              {.name = "c", .type = 'C', .width = 3},
              {.name = "v", .type = 'N', .width = 3}},
             {
                 {"   7", "ab ", "  1"},
                 {"0008", "ab ", "  2"},  // leading zeros on the built side
                 {"   9", "cd ", "  3"},
                 {"   0", "ef ", "  4"},  // meets the blank key, which reads as 0
                 {"   0", "gh ", "  5"},  // and -0
                 {"  13", "ab ", "1.0"},  // a value in another form
             });
  }

  // Runs `command` both ways and compares; returns the rows of the fast run.
  std::vector<std::string> Both(const std::string& command) {
    const std::vector<std::string> general = GeneralRows(session_, command);
    const Result r = Execute(session_, command);
    std::vector<std::string> fast = RecordBytes(session_.Area(r.alias).table());
    EXPECT_EQ(fast, general) << command;
    return fast;
  }

  test::TempDir dir_;
  Session session_;
};

TEST_F(BytePathsTest, ConditionsOnNumbersInEveryForm) {
  const char* commands[] = {
      "SELECT c FROM p WHERE k = 7 INTO TABLE r",
      "SELECT c FROM p WHERE k = 9 INTO TABLE r",     // " 0009"
      "SELECT c FROM p WHERE k = 0 INTO TABLE r",     // blanks and -0
      "SELECT c FROM p WHERE k > 7.5 INTO TABLE r",   // more decimals than the field
      "SELECT c FROM p WHERE 8 <= k INTO TABLE r",    // constant on the left
      "SELECT c FROM p WHERE a >= 1.5 INTO TABLE r",  // " 1.5" next to " 1.50"
      "SELECT c FROM p WHERE a < 0 INTO TABLE r",
      "SELECT c FROM p WHERE a <> 2.25 INTO TABLE r",
      "SELECT c FROM p WHERE a == 1.5 INTO TABLE r",
      "SELECT c FROM p WHERE k = 99999 INTO TABLE r",  // wider than the field
  };
  for (const char* c : commands) Both(c);
  // Rows checked as values: 7, 8 (N(5,2) " 1.5" reads as 1.5) match a >= 1.5; so does 0009.
  EXPECT_EQ(Both("SELECT c FROM p WHERE a >= 1.5 INTO TABLE r").size(), 1u + 3u);
  EXPECT_EQ(Both("SELECT c FROM p WHERE k = 0 INTO TABLE r").size(), 1u + 2u);
}

TEST_F(BytePathsTest, JoinKeysAndCopiedColumnsInEveryForm) {
  // 7, 8 (0008), 9 (0009) meet one row each; blanks and -0 read as 0 and meet two; 12 none. The
  // built side has leading zeros, so its key cannot be taken as bytes.
  std::vector<std::string> rows =
      Both("SELECT p.k, p.c, a, l, d, v FROM p INNER JOIN q ON q.k = p.k INTO TABLE r");
  EXPECT_EQ(rows.size(), 1u + 7u);
  // Keys of two parts; the built side in the engine's form except one row.
  Both("SELECT p.k, v FROM p LEFT JOIN q ON q.k = p.k AND q.c = p.c INTO TABLE r");
  // A built side wholly in the engine's form: the key goes as bytes, the probes vary.
  Execute(session_, "SELECT k, c, v FROM q WHERE v > 1 INTO TABLE q2");
  // q2 keeps 8, 9, 0, 0: 7 and 12 stay alone, 0 meets two rows twice.
  rows = Both("SELECT p.k, p.c, q2.v, a, l, d FROM p LEFT JOIN q2 ON q2.k = p.k INTO TABLE r");
  EXPECT_EQ(rows.size(), 1u + 8u);
  // A key read from the null side of an outer join meets nothing (7 and 8 and 12 stay alone).
  Execute(session_, "SELECT k, v FROM q WHERE v > 2 INTO TABLE q3");
  rows = Both(
      "SELECT p.k, q2.v, q3.v v3 FROM p LEFT JOIN q2 ON q2.k = p.k LEFT JOIN q3 ON q3.k = q2.k "
      "INTO TABLE r");
  EXPECT_EQ(rows.size(), 1u + 12u);
}

TEST_F(BytePathsTest, NullsOfAResultTableInKeysConditionsAndColumns) {
  // r1 holds nulls where q has no row of p's key.
  Execute(session_,
          "SELECT p.k, p.c, q.v FROM p LEFT JOIN q ON q.k = p.k AND q.c = p.c INTO TABLE r1");
  Both("SELECT r1.k, r1.v, q.c FROM r1 LEFT JOIN q ON q.v = r1.v INTO TABLE r2");
  Both("SELECT r1.k, r1.v FROM r1 WHERE r1.v > 1 INTO TABLE r2");
  Both("SELECT q.k, r1.v, r1.c FROM q LEFT JOIN r1 ON r1.v = q.v WHERE r1.v <> 3 INTO TABLE r2");
  Both("SELECT q.k, r1.v, r1.c FROM q LEFT JOIN r1 ON r1.k = q.k AND r1.v >= 2 INTO TABLE r2");
}

}  // namespace
}  // namespace velk::engine::command
