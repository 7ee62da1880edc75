#include <gtest/gtest.h>

#include "engine/expr/expression.h"
#include "engine/expr/test_context.h"

namespace velk::engine::expr {
namespace {

using test::TestContext;

std::string Describe(const FieldType& t) {
  std::string s(1, t.type);
  s += "(" + std::to_string(t.width);
  if (t.decimals != 0) s += "," + std::to_string(t.decimals);
  return s + ")";
}

TEST(Typing, ResultTypesAndWidths) {
  TestContext ctx;
  ctx.AddField("dec31m", "d31hh26", {'C', 6, 0, false}, Value::Text("000001"));
  ctx.AddField("dec31m", "d31fam26", {'C', 2, 0, false}, Value::Text("01"));
  ctx.AddField("dec31m", "d31cf26", {'C', 1, 0, false}, Value::Text("1"));
  ctx.AddField("dec31m", "ilgwt26", {'N', 10, 4, true}, Value::Int(1));
  ctx.AddField("jobsect", "jobid", {'N', 2, 0, false}, Value::Int(1));
  ctx.AddField("jobsect", "personid", {'C', 8, 0, false}, Value::Text("00000001"));
  ctx.AddField("jobsect", "n", {'I', 4, 0, false}, Value::Int(1));
  ctx.AddField("jobsect", "memo", {'M', 4, 0, false}, Value::Text("x"));
  ctx.AddField("jobsect", "lflag", {'L', 1, 0, false}, Value::Logical(true));
  ctx.AddField("jobsect", "since", {'D', 8, 0, false}, Value::Day(Date{JulianDay(2000, 1, 1)}));
  ctx.SetVariable("gcCode", Value::Text("abc"));
  ctx.SetVariable("gnNone", Value::Null());

  struct Case {
    const char* text;
    const char* type;
  } cases[] = {
      // Fields keep their own type; brackets change nothing.
      {"ilgwt26", "N(10,4)"},
      {"(d31hh26)", "C(6)"},
      {"jobsect.n", "I(4)"},
      {"memo", "M(4)"},
      // Texts: concatenation sums the widths; literals have their length.
      {"(d31hh26 + d31fam26)", "C(8)"},
      {"(d31hh26 + d31fam26 + d31cf26)", "C(9)"},
      {"d31hh26 - d31fam26", "C(8)"},
      {"personid + STR(jobid)", "C(18)"},
      {"'abc'", "C(3)"},
      {"''", "C(0)"},
      {"memo + 'x'", "M(4)"},
      {"gcCode + 'x'", "C(4)"},
      // Functions with constant lengths.
      {"STR(jobid)", "C(10)"},
      {"STR(ilgwt26, 12, 2)", "C(12)"},
      {"SUBSTR(personid, 3, 2)", "C(2)"},
      {"SUBSTR(personid, 3)", "C(6)"},
      {"SUBSTR(personid, 7, 5)", "C(2)"},
      {"SUBSTR(personid, jobid, 2)", "C(8)"},
      {"LEFT(personid, 3)", "C(3)"},
      {"LEFT(personid, 30)", "C(8)"},
      {"RIGHT(personid, 2)", "C(2)"},
      {"PADL(jobid, 5, '0')", "C(5)"},
      {"PADR(personid, 12)", "C(12)"},
      {"REPLICATE('9', 2)", "C(2)"},
      {"REPLICATE('ab', 3)", "C(6)"},
      {"SPACE(4)", "C(4)"},
      {"ALLTRIM(personid)", "C(8)"},
      {"UPPER(personid)", "C(8)"},
      {"DTOS(since)", "C(8)"},
      {"DTOC(since)", "C(10)"},
      {"CHR(65)", "C(1)"},
      {"IIF(lflag, personid, 'ab')", "C(8)"},
      {"IIF(lflag, 'ab', d31hh26)", "C(6)"},
      {"IIF(lflag, .NULL., jobid)", "N(2)"},
      {"NVL(ilgwt26, 0)", "N(10,4)"},
      // Numbers: + and - keep the larger decimals and add a digit; * adds the decimals; / shows
      // at least two decimals.
      {"1996", "N(4)"},
      {"50.50", "N(5,2)"},
      {"jobid + 1", "N(3)"},
      {"ilgwt26 + jobid", "N(11,4)"},
      {"ilgwt26 * jobid", "N(12,4)"},
      {"jobid * 1.5", "N(5,1)"},
      {"jobid / 4", "N(5,2)"},
      {"ilgwt26 / 3", "N(10,4)"},
      {"-jobid", "N(2)"},
      {"-5", "N(2)"},
      {"n + 1", "N(12)"},
      {"INT(ilgwt26)", "N(5)"},
      {"INT(VAL(REPLICATE('9', 3)))", "N(3)"},
      {"ROUND(ilgwt26, 2)", "N(9,2)"},
      {"ilgwt26 * ilgwt26 * ilgwt26", "N(20,12)"},
      {"LEN(personid)", "N(10)"},
      {"RECNO()", "N(10)"},
      {"YEAR(since)", "N(4)"},
      {"since - {^1999-01-01}", "N(10)"},
      {"since + 1", "D(8)"},
      // Conditions.
      {"jobid = 1 AND lflag", "L(1)"},
      {"':' $ personid", "L(1)"},
      {"ISNULL(ilgwt26)", "L(1)"},
      {"DELETED()", "L(1)"},
      // Nothing to go by before evaluation.
      {".NULL.", "U(0)"},
      {"gnNone", "U(0)"},
  };
  ctx.area("current");
  for (const auto& c : cases) {
    Expression e = Compile(c.text, ctx);
    EXPECT_EQ(Describe(e.type()), c.type) << c.text;
  }
}

TEST(Typing, Nullability) {
  TestContext ctx;
  ctx.AddField("t", "w", {'N', 10, 4, true}, Value::Null());
  ctx.AddField("t", "k", {'C', 8, 0, false}, Value::Text("x"));
  EXPECT_TRUE(Compile("w + 1", ctx).type().nullable);
  EXPECT_FALSE(Compile("k + 'x'", ctx).type().nullable);
  EXPECT_FALSE(Compile("ISNULL(w)", ctx).type().nullable);
  EXPECT_FALSE(Compile("NVL(w, 0)", ctx).type().nullable);
  EXPECT_TRUE(Compile("w = 1", ctx).type().nullable);
}

}  // namespace
}  // namespace velk::engine::expr
