// The restriction and sort clauses: rows of either language to pieces, the refusals of rows that
// would change what the command does, and the clause executed against an independent count.

#include "generation/clauses.h"

#include <gtest/gtest.h>

#include "engine/command/command.h"
#include "engine/session/session.h"
#include "testing/temp_dir.h"

namespace velk::generation {
namespace {

const std::vector<ResultColumn> kColumns = {
    {"num1_1999", "Numeric"}, {"num1", "Numeric"}, {"chr1", "Character"}, {"chr2", "Character"},
    {"date1", "Date"},        {"dec1", "Decimal"}, {"txt1", "Text"}};

Restriction Row(std::string line, int open = 0, int close = 0, int andor = 1) {
  static int recno = 0;
  return {
      .recno = ++recno, .cwhereline = line, .nnolbrack = open, .nnorbrack = close, .nandor = andor};
}

TEST(SqlWhere, RowsBecomePieces) {
  struct Case {
    std::vector<Restriction> rows;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {{Row("((num1_1999 more than 30", 2), Row("chr1 equals 2))", 0, 2),
        Row("chr2 not equals 24", 0, 0, 2)},
       {" WHERE ((num1_1999 > 30", " AND chr1 = '2'))", " OR chr2 <> '24'"}},
      {{Row("((num1_1999 plus que 30", 2), Row("chr1 \xE9gal 2))", 0, 2),
        Row("chr2 pas \xE9gal 24", 0, 0, 2)},
       {" WHERE ((num1_1999 > 30", " AND chr1 = '2'))", " OR chr2 <> '24'"}},
      {{Row("chr1 equals 05")}, {" WHERE chr1 = '05'"}},
      {{Row("num1 more than 150")}, {" WHERE num1 > 150"}},
      {{Row("(date1 less than 19990101)", 1, 1)}, {" WHERE (date1 < '19990101')"}},
      // A date is its eight digits: the not-applicable code too.
      {{Row("date1 equals 99999999")}, {" WHERE date1 = '99999999'"}},
      {{Row("dec1 moins que 50.50")}, {" WHERE dec1 < 50.50"}},
      {{Row("dec1 more than 5.")}, {" WHERE dec1 > 5.0"}},
      {{Row("dec1 more than .5")}, {" WHERE dec1 > 0.5"}},
      // The first row's AND/OR is not used; trailing blanks of the field are not the value.
      {{Row("CHR1 equals A'B    ", 0, 0, 2)}, {" WHERE CHR1 = \"A'B\""}},
      {{Row("txt1 equals a'b\"c")}, {" WHERE txt1 = [a'b\"c]"}},
      {{Row("chr1 equals " + std::string(88, 'z'))},
       {" WHERE chr1 = '" + std::string(88, 'z') + "'"}},
  };
  for (const Case& c : cases) {
    WhereClause w = sqlwhere(c.rows, kColumns);
    EXPECT_FALSE(w.fault) << *w.fault;
    EXPECT_EQ(w.pieces, c.pieces) << c.rows[0].cwhereline;
  }
}

TEST(SqlWhere, RowsThatWouldChangeTheCommandAreRefusedByRow) {
  const std::vector<std::vector<Restriction>> refused = {
      {Row("x)OR(1=1 equals 5")},      // no column of the result
      {Row("num1 equals 1)OR(1=1")},   // not a number
      {Row("chr1 equals 1'2\"3]4")},   // no delimiter left for the code
      {Row("nosuch equals 5")},        // not a column of this query's result
      {Row("num1 is 5")},              // not one of the eight operators
      {Row("num1 EQUALS 5")},          // operators compare case and all
      {Row("dec1 more than .")},       // a point alone is no number
      {Row("num1 more than -5")},      // no sign
      {Row("date1 equals 1999011")},   // not yyyymmdd
      {Row("date1 equals 1999-1-1")},  // not digits
      {Row("(chr1 equals 1", 1)},      // a bracket never closed
      {Row("chr1 equals 1)", 0, 1)},   // closed before it opened
      {Row("chr1 equals 1", 1, 0)},    // the count says a bracket the line lacks
      {Row("chr1 equals 1"), Row("chr2 equals 2", 0, 0, 3)},  // neither AND nor OR
      {Row("chr1equals")},                                    // no operator
  };
  for (const auto& rows : refused) {
    WhereClause w = sqlwhere(rows, kColumns);
    EXPECT_TRUE(w.pieces.empty()) << rows.back().cwhereline;
    ASSERT_TRUE(w.fault) << rows.back().cwhereline;
    EXPECT_NE(w.fault->find(rows.back().cwhereline.substr(0, 4)), std::string::npos) << *w.fault;
  }
}

TEST(SqlOrderBy, KeysInPriorityOrder) {
  EXPECT_EQ(sqlorderby({{1, "num1_1999", "D"}, {2, "chr1 ", "A"}}, kColumns).piece,
            " ORDER BY num1_1999 DESC, chr1 ASC");
  EXPECT_EQ(sqlorderby({{1, "chr1", "A"}}, kColumns).piece, " ORDER BY chr1 ASC");
  EXPECT_EQ(sqlorderby({}, kColumns).piece, "");
  for (const char* bad : {"chr1,(1", "nosuch", "chr1 DESC", ""}) {
    OrderByClause o = sqlorderby({{1, "chr1", "A"}, {2, bad, "A"}}, kColumns);
    EXPECT_TRUE(o.fault) << bad;
    EXPECT_EQ(o.piece, "");
  }
}

// The pieces as the interpreter runs them select what a count by hand selects.
TEST(SqlWhere, TheClauseSelectsTheRowsItSays) {
  test::TempDir dir;
  engine::Session s;
  s.set_default_dir(dir.path());
  engine::WorkArea& t = s.CreateTableFile(
      dir.path() / "src.dbf", {{.name = "chr1", .type = 'C', .width = 3},
                               {.name = "dec1", .type = 'N', .width = 6, .decimals = 2}});
  int expected = 0;
  for (int i = 0; i < 200; ++i) {
    const std::string code = i % 3 == 0 ? "A'B" : i % 3 == 1 ? "05" : "x";
    const double value = i * 0.25;
    t.Append({engine::Value::Text(code), engine::Value::Num(engine::Number::Double(value))});
    if ((code == "A'B" && value > 5.0) || code == "05") ++expected;
  }
  s.Close("src");
  WhereClause w = sqlwhere(
      {Row("(chr1 equals A'B", 1), Row("dec1 more than 5.)", 0, 1), Row("chr1 equals 05", 0, 0, 2)},
      {{"chr1", "Character"}, {"dec1", "Decimal"}});
  ASSERT_FALSE(w.fault);
  std::string text = "SELECT * FROM src INTO TABLE out";
  for (const std::string& piece : w.pieces) text += piece;
  OrderByClause o = sqlorderby({{1, "dec1", "D"}}, {{"dec1", "Decimal"}});
  text += o.piece;
  EXPECT_EQ(engine::command::Execute(s, text).rows, static_cast<uint32_t>(expected));
  engine::WorkArea& out = s.Area("out");
  out.GoTop();
  EXPECT_EQ(out.Get("dec1").number().ToDouble(), 199 * 0.25);  // row 199 holds code 05
}

}  // namespace
}  // namespace velk::generation
