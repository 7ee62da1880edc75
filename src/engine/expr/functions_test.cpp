#include <gtest/gtest.h>

#include "engine/error.h"
#include "engine/expr/convert.h"
#include "engine/expr/expression.h"
#include "engine/expr/test_context.h"

namespace velk::engine::expr {
namespace {

using test::TestContext;

class Functions : public ::testing::Test {
 protected:
  Functions() {
    ctx_.AddField("t", "name", {'C', 10, 0, false}, Value::Text("Zinc10    "));
    ctx_.AddField("t", "jobid", {'N', 2, 0, false}, Value::Int(7));
    ctx_.AddField("t", "weight", {'N', 10, 4, false}, Value::Num(*Number::Parse("1234.5678")));
    ctx_.AddField("t", "hired", {'D', 8, 0, false}, Value::Day(Date{JulianDay(1996, 3, 9)}));
    ctx_.AddField("t", "c_value", {'C', 6, 0, false}, Value::Text("1:5   "));
    auto& cur = ctx_.area("current");
    cur.recno = 42;
    cur.reccount = 100;
    cur.deleted = true;
    auto& other = ctx_.area("tblyear");
    other.eof = true;
    other.recno = 7;
  }

  std::string Run(std::string_view text) { return test::Run(text, ctx_); }

  TestContext ctx_;
};

TEST_F(Functions, Table) {
  struct Case {
    const char* text;
    const char* result;
  } cases[] = {
      // Texts
      {"REPLICATE('9', 2)", "'99'"},
      {"REPLICATE('ab', 3)", "'ababab'"},
      {"REPLICATE('9', 0)", "''"},
      {"REPLICATE('ab', 99999999999999999)", "error 11"},
      // Joining texts is held to the same longest text as the functions that build them.
      {"LEN(REPLICATE('ab', 5000000) + REPLICATE('ab', 5000000))", "error 11"},
      {"LEN(REPLICATE('ab', 5000000) - REPLICATE('ab', 5000000))", "error 11"},
      {"LEN(REPLICATE('ab', 4000000) + REPLICATE('ab', 4000000))", "16000000"},
      {"SPACE(3)", "'   '"},
      {"UPPER(name)", "'ZINC10    '"},
      // Windows-1252 letters with their marks; the sharp s has no capital.
      {"LOWER('\xC9T\xC9 \x8Cuvre')", "'\xE9t\xE9 \x9Cuvre'"},
      {"UPPER('\xE0\xE7\xE9\xFF\x9C\xDF')", "'\xC0\xC7\xC9\x9F\x8C\xDF'"},
      {"ALLTRIM('  a b  ')", "'a b'"},
      {"LTRIM('  a ')", "'a '"},
      {"RTRIM('  a  ')", "'  a'"},
      {"TRIM(name)", "'Zinc10'"},
      {"ALLTRIM('   ')", "''"},
      {"SUBSTR('abcdef', 2, 3)", "'bcd'"},
      {"SUBSTR('abcdef', 4)", "'def'"},
      {"SUBSTR('abc', 5)", "''"},
      {"SUBSTR('abc', 2, 10)", "'bc'"},
      {"SUBSTR('abc', 2, 0)", "''"},
      {"SUBSTR('abc', 0)", "error 11"},
      {"SUBSTR('abc', 1, -1)", "error 11"},
      {"LEFT('abc', 2)", "'ab'"},
      {"LEFT('abc', 5)", "'abc'"},
      {"LEFT('abc', -1)", "''"},
      {"RIGHT('abc', 2)", "'bc'"},
      {"RIGHT('abc', 9)", "'abc'"},
      {"PADL('ab', 5)", "'   ab'"},
      {"PADR('ab', 5, '*')", "'ab***'"},
      {"PADC('ab', 5)", "' ab  '"},
      {"PADL('abcdef', 3)", "'abc'"},
      {"PADL(7, 3, '0')", "'007'"},
      {"LEN(name)", "10"},
      {"LEN('')", "0"},
      {"AT('b', 'abcb')", "2"},
      {"AT('b', 'abcb', 2)", "4"},
      {"AT('x', 'abc')", "0"},
      {"AT('', 'abc')", "0"},
      {"AT('a', 'abc', 0)", "error 11"},
      {"':' $ c_value", ".T."},
      {"NOT ':' $ '12'", ".T."},
      {"CHR(65)", "'A'"},
      {"CHR(256)", "error 11"},
      {"ASC('A')", "65"},
      {"ASC('')", "0"},
      {"ASC(CHR(233))", "233"},
      // Numbers
      {"INT(7.9)", "7"},
      {"INT(-7.9)", "-7"},
      {"INT(VAL(REPLICATE('9', 3)))", "999"},
      {"INT(VAL(REPLICATE('9', 16)))", "9999999999999999"},
      {"VAL('12.50')", "12.5"},
      {"VAL('  -3abc')", "-3"},
      {"VAL('.5')", "0.5"},
      {"VAL('abc')", "0"},
      {"VAL('')", "0"},
      {"VAL('1e3')", "1000"},
      {"VAL('9999.99')", "9999.99"},
      {"ROUND(2.345, 2)", "2.35"},
      {"ROUND(-2.345, 2)", "-2.35"},
      {"ROUND(1250, -2)", "1300"},
      {"ROUND(weight, 0)", "1235"},
      {"ABS(-2.5)", "2.5"},
      {"ABS(3)", "3"},
      {"MOD(-7, 3)", "2"},
      {"MOD(7, 0)", "error 1307"},
      {"MAX(1, 5, 3)", "5"},
      {"MIN(1, 5, -3)", "-3"},
      {"MAX('ab', 'b')", "'b'"},
      {"MAX(1, 'a')", "error 11"},
      {"BETWEEN(5, 1, 5)", ".T."},
      {"BETWEEN(6, 1, 5)", ".F."},
      {"BETWEEN('03', '01', '07')", ".T."},
      {"INLIST(jobid, 1, 7, 9)", ".T."},
      {"INLIST('b', 'a', 'c')", ".F."},
      {"INLIST(1, 'a')", "error 11"},
      // STR: width 10 by default, rounded, right-aligned; asterisks when the integer part does not
      // fit, decimals given up before that.
      {"STR(jobid)", "'         7'"},
      {"STR(1996)", "'      1996'"},
      {"STR(2.5)", "'         3'"},
      {"STR(-2.5)", "'        -3'"},
      {"STR(-0.4)", "'         0'"},
      {"STR(12345678901)", "'**********'"},
      {"STR(1234567890)", "'1234567890'"},
      {"STR(123, 2)", "'**'"},
      {"STR(123, 3)", "'123'"},
      {"STR(-12, 3)", "'-12'"},
      {"STR(-123, 3)", "'***'"},
      {"STR(weight, 10, 4)", "' 1234.5678'"},
      {"STR(weight, 8, 4)", "'1234.568'"},
      {"STR(weight, 6, 2)", "'1234.6'"},
      {"STR(weight, 4, 2)", "'1235'"},
      {"STR(9.96, 3, 1)", "' 10'"},
      {"STR(0.5, 2, 1)", "'.5'"},
      {"STR(3.14159, 6, 2)", "'  3.14'"},
      {"STR(1, 0)", "error 11"},
      {"STR(1, 5, -1)", "error 11"},
      {"STR('1')", "error 11"},
      // Logic and nulls
      {"IIF(jobid > 5, 'big', 'small')", "'big'"},
      {"IIF(.F., 1 / 0, 2)", "2"},
      {"EMPTY('  ')", ".T."},
      {"EMPTY(CHR(9))", ".T."},
      {"EMPTY(0)", ".T."},
      {"EMPTY(0.001)", ".F."},
      {"EMPTY(.F.)", ".T."},
      {"EMPTY({})", ".T."},
      {"EMPTY(hired)", ".F."},
      {"NVL(.NULL., 3)", "3"},
      // Dates
      {"DTOS(hired)", "'19960309'"},
      {"DTOS({})", "'        '"},
      {"DTOC(hired)", "'1996/03/09'"},
      {"DTOC({})", "'    /  /  '"},
      {"CTOD('1996/03/09') = hired", ".T."},
      {"CTOD('96/3/9')", "{19960309}"},
      {"CTOD('1999/02/30')", "{        }"},
      {"CTOD('')", "{        }"},
      {"YEAR(hired)", "1996"},
      {"MONTH(hired)", "3"},
      {"DAY(hired)", "9"},
      {"YEAR({})", "0"},
      {"DTOS({^1999-12-31 10:00})", "'19991231'"},
      {"DTOS('19991231')", "error 11"},
      // Work areas
      {"RECNO()", "42"},
      {"RECCOUNT()", "100"},
      {"DELETED()", ".T."},
      {"EOF()", ".F."},
      {"EOF('tblyear')", ".T."},
      {"RECNO('TBLYEAR')", "7"},
      {"BOF('nosuch')", "error 13"},
      {"FOUND(1)", "error 11"},
  };
  for (const auto& c : cases) EXPECT_EQ(Run(c.text), c.result) << c.text;
}

TEST_F(Functions, DateGivesToday) {
  Expression e = Compile("DATE()", ctx_);
  const Value& v = e.Evaluate();
  ASSERT_TRUE(v.is_date());
  EXPECT_GT(v.date().jd, JulianDay(2024, 1, 1));
}

TEST_F(Functions, WorkAreaFunctionsWithAComputedAlias) {
  ctx_.SetVariable("gcAlias", Value::Text("tblyear"));
  Expression e = Compile("RECNO(gcAlias)", ctx_);
  EXPECT_EQ(e.Evaluate().Debug(), "7");
  ctx_.SetVariable("gcAlias", Value::Text("current"));
  EXPECT_EQ(e.Evaluate().Debug(), "42");
  ctx_.SetVariable("gcAlias", Value::Text("gone"));
  EXPECT_THROW(e.Evaluate(), Error);
}

TEST(Convert, StrAndValAgreeWithTheFunctions) {
  EXPECT_EQ(StrOf(Number::Int(42), 5, 0), "   42");
  EXPECT_EQ(StrOf(Number::Double(0.125), 5, 2), " 0.13");
  EXPECT_EQ(StrOf(Number::Double(1e300), 10, 0), "**********");
  EXPECT_EQ(ValOf("  12.5xyz").ToString(), "12.5");
  EXPECT_EQ(DateToDisplay(DateFromDisplay("2000/02/29")), "2000/02/29");
}

}  // namespace
}  // namespace velk::engine::expr
