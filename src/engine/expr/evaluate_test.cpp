#include <gtest/gtest.h>

#include "engine/error.h"
#include "engine/expr/expression.h"
#include "engine/expr/parser.h"
#include "engine/expr/test_context.h"

namespace velk::engine::expr {
namespace {

using test::TestContext;

FieldType C(int w, bool nullable = false) { return {'C', w, 0, nullable}; }
FieldType N(int w, int d = 0, bool nullable = false) { return {'N', w, d, nullable}; }

Value Num(const char* text) { return Value::Num(*Number::Parse(text)); }

class Eval : public ::testing::Test {
 protected:
  Eval() {
    year99_ = ctx_.AddField("loadcntl", "year99", N(4), Value::Int(1996));
    ctx_.AddField("loadcntl", "personid", C(8), Value::Text("00012345"));
    ctx_.AddField("dec31m", "personid", C(8), Value::Text("00012345"));
    ctx_.AddField("dec31m", "mjine26", C(1), Value::Text("1"));
    ctx_.AddField("dec31m", "ilgwt26", N(10, 4), Num("12.5"));
    ctx_.AddField("tblvarbi", "v_name", C(10), Value::Text("income25  "));
    ctx_.AddField("tblvarbi", "lchosen", {'L', 1, 0, false}, Value::Logical(true));
    ctx_.AddField("tblvarbi", "cweight", C(8, true), Value::Null());
    ctx_.AddField("tblvarbi", "n52", N(5, 2, true), Value::Null());
    ctx_.AddField("tblvarbi", "cpar_tcode", C(3), Value::Text("053"));
    ctx_.AddField("x", "d", {'D', 8, 0, false}, Value::Day(Date{JulianDay(1999, 12, 31)}));
    ctx_.SetVariable("GCThemeCt_code", Value::Text("053"));
    ctx_.SetVariable("gnCount", Value::Int(3));
  }

  std::string Run(std::string_view text) { return test::Run(text, ctx_); }

  TestContext ctx_;
  FieldHandle year99_;
};

TEST_F(Eval, OperatorsOnNumbersTextsAndDates) {
  struct Case {
    const char* text;
    const char* result;
  } cases[] = {
      {"1 + 2 * 3", "7"},
      {"(1 + 2) * 3", "9"},
      {"0.1 + 0.2 = 0.3", ".T."},
      {"50.50 * 2", "101"},
      {"9.6 - 10", "-0.4"},
      {"-loadcntl.year99 + 1", "-1995"},
      {"+3", "3"},
      {"10 / 4", "2.5"},
      {"1 / 8", "0.125"},
      {"10 / 3 * 3 = 10", ".T."},
      {"1 / 3 > 0.333", ".T."},
      {"1 / 0", "error 1307"},
      {"7 % 0", "error 1307"},
      {"7 % 3", "1"},
      {"-7 % 3", "2"},
      {"7 % -3", "-2"},
      {"5.5 % 2", "1.5"},
      {"2 ^ 10", "1024"},
      {"2 ** -1", "0.5"},
      {"1.1 ^ 2", "1.21"},
      {"10 ^ 400", "error 39"},
      {"'ab' + 'cd'", "'abcd'"},
      {"'ab  ' + 'cd'", "'ab  cd'"},
      {"'ab  ' - 'cd'", "'abcd  '"},
      {"'   ' - 'x'", "'x   '"},
      {"personid + mjine26", "'000123451'"},
      {"'a' $ 'cab'", ".T."},
      {"'ab' $ 'a b'", ".F."},
      {"'' $ 'abc'", ".F."},
      {"{^1999-12-31} + 1", "{20000101}"},
      {"1 + {^1999-12-31}", "{20000101}"},
      {"{^2000-03-01} - 1", "{20000229}"},
      {"{^2000-01-01} - {^1999-12-31}", "1"},
      {"{} + 5", "{        }"},
      {"{^2000-01-01 00:00:10} - {^1999-12-31 23:59:59}", "11"},
      {"{^1999-12-31 23:59:59} + 1", "{20000101 00:00:00}"},
      {"{^9999-12-31} + 1", "error 39"},
      {"{^1999-12-31} + 99999999999999999", "error 39"},
      {"{^1999-12-31} > {^1999-12-30 23:00}", ".T."},
      {"x.d = {^1999-12-31}", ".T."},
  };
  for (const auto& c : cases) EXPECT_EQ(Run(c.text), c.result) << c.text;
}

TEST_F(Eval, QuotientsStayExactWhenTheyTerminate) {
  for (const char* text : {"10 / 4", "9.6 / 3", "123456789.123 / 0.001", "0 / 7", "-1 / 8"}) {
    Expression e = Compile(text, ctx_);
    EXPECT_TRUE(e.Evaluate().number().exact()) << text;
  }
  Expression third = Compile("1 / 3", ctx_);
  EXPECT_FALSE(third.Evaluate().number().exact());
  EXPECT_EQ(Run("-1 / 8"), "-0.125");
  EXPECT_EQ(Run("ilgwt26 / 0.5"), "25");
}

TEST_F(Eval, TextEqualityFollowsTheComparisonMode) {
  struct Case {
    const char* text;
    const char* prefix;  // exact comparison off
    const char* whole;   // exact comparison on
  } cases[] = {
      {"'abc' = 'ab'", ".T.", ".F."},
      {"'ab' = 'abc'", ".F.", ".F."},
      {"'abc' = ''", ".T.", ".F."},
      {"'' = 'abc'", ".F.", ".F."},
      {"'ab' = 'ab  '", ".T.", ".T."},
      {"'ab  ' = 'ab'", ".T.", ".T."},
      {"'  ' = ''", ".T.", ".T."},
      {"'Ab' = 'ab'", ".F.", ".F."},
      {"'abc' <> 'ab'", ".F.", ".T."},
      {"'abc' # 'ab'", ".F.", ".T."},
      {"'abc' != 'abd'", ".T.", ".T."},
      // == is byte for byte in either mode: trailing blanks count.
      {"'abc' == 'ab'", ".F.", ".F."},
      {"'ab ' == 'ab'", ".F.", ".F."},
      {"'ab' == 'ab'", ".T.", ".T."},
      {"1 == 1.00", ".T.", ".T."},
      // A name that only begins with a key name does not match it in whole-value mode.
      {"v_name = 'income'", ".T.", ".F."},
      {"v_name = 'income25'", ".T.", ".T."},
      {"v_name = ' '", ".F.", ".F."},
      {"v_name = ''", ".T.", ".F."},
      // The ordering operators cut the left side the same way, so that <= agrees with =.
      {"'abc' <= 'ab'", ".T.", ".F."},
      {"'abc' > 'ab'", ".F.", ".T."},
      {"cpar_tcode = GCThemeCt_code", ".T.", ".T."},
  };
  for (const auto& c : cases) {
    ctx_.exact = false;
    EXPECT_EQ(Run(c.text), c.prefix) << c.text << " in prefix mode";
    ctx_.exact = true;
    EXPECT_EQ(Run(c.text), c.whole) << c.text << " in whole-value mode";
  }
}

TEST_F(Eval, TheModeIsReadAtEachEvaluation) {
  Expression e = Compile("v_name = 'income'", ctx_);
  ctx_.exact = false;
  EXPECT_TRUE(e.Test());
  ctx_.exact = true;
  EXPECT_FALSE(e.Test());
  // An expression that compares no texts does not ask.
  Expression n = Compile("loadcntl.year99 + 1", ctx_);
  const int reads = ctx_.mode_reads;
  n.Evaluate();
  EXPECT_EQ(ctx_.mode_reads, reads);
}

TEST_F(Eval, TextOrderingPadsWithBlanksAndComparesBytes) {
  ctx_.exact = true;
  struct Case {
    const char* text;
    const char* result;
  } cases[] = {
      {"'01' < '07'", ".T."},
      {"'ab' < 'ab '", ".F."},
      {"'ab' <= 'ab '", ".T."},
      {"'ab' < 'ab!'", ".T."},          // '!' sorts after the padding blank
      {"'ab' > 'ab' + CHR(9)", ".T."},  // a tab sorts before it
      {"'B' < 'a'", ".T."},             // capitals first
      {"'z' < CHR(233)", ".T."},        // bytes above 127 are unsigned
      {"'19990101' > '19981231'", ".T."},
      {"'05' >= '01' AND '05' <= '07'", ".T."},
      {"2 > 10", ".F."},
      {"'2' > '10'", ".T."},
      {".F. < .T.", ".T."},
      {"{^1999-01-01} < {^1999-01-02}", ".T."},
  };
  for (const auto& c : cases) EXPECT_EQ(Run(c.text), c.result) << c.text;
}

TEST_F(Eval, NullsPropagateAndComparisonsWithNullAreNotTrue) {
  struct Case {
    const char* text;
    const char* result;
  } cases[] = {
      {"n52 + 1", ".NULL."},
      {"-n52", ".NULL."},
      {"cweight + 'x'", ".NULL."},
      {"n52 = 1", ".NULL."},
      {"n52 <> 1", ".NULL."},
      {"cweight == 'x'", ".NULL."},
      {".NULL. = .NULL.", ".NULL."},
      {"NOT (n52 = 1)", ".NULL."},
      {".F. AND n52 = 1", ".F."},
      {"n52 = 1 AND .F.", ".F."},
      {".T. AND n52 = 1", ".NULL."},
      {".T. OR n52 = 1", ".T."},
      {"n52 = 1 OR .T.", ".T."},
      {".F. OR n52 = 1", ".NULL."},
      {"ISNULL(n52)", ".T."},
      {"ISNULL(n52 + 1)", ".T."},
      {"ISNULL(0)", ".F."},
      {"NVL(cweight, 'default')", "'default'"},
      {"NVL(mjine26, 'default')", "'1'"},
      {"IIF(n52 = 1, 'yes', 'no')", "'no'"},
      {"EMPTY(cweight)", ".F."},
      {"LEN(cweight)", ".NULL."},
      {"STR(n52)", ".NULL."},
      {"SUBSTR(cweight, 1, 2)", ".NULL."},
      {"BETWEEN(n52, 1, 2)", ".NULL."},
      {"INLIST(n52, 1, 2)", ".NULL."},
      {"INLIST(1, n52, 1)", ".T."},
      {"INLIST(3, n52, 1)", ".NULL."},
      {"MAX(1, n52)", ".NULL."},
  };
  for (const auto& c : cases) EXPECT_EQ(Run(c.text), c.result) << c.text;
  // A filter reads null as false.
  Expression e = Compile("n52 = 1", ctx_);
  EXPECT_FALSE(e.Test());
  Expression f = Compile("NOT (n52 = 1)", ctx_);
  EXPECT_FALSE(f.Test());
}

TEST_F(Eval, TypeMismatchNamesThePositionOfTheOperator) {
  struct Case {
    const char* text;
    int code;
    int position;
  } cases[] = {
      {"loadcntl.year99 = '1996'", kDataTypeMismatch, 16},
      {"mjine26 + 1", kDataTypeMismatch, 8},
      {"1 - 'a'", kDataTypeMismatch, 2},
      {"'a' * 2", kDataTypeMismatch, 4},
      {"NOT 1", kDataTypeMismatch, 0},
      {"-'a'", kDataTypeMismatch, 0},
      {"lchosen AND 1", kDataTypeMismatch, 8},
      {"1 $ 'a'", kDataTypeMismatch, 2},
      {"x.d + x.d", kDataTypeMismatch, 4},
      {"lchosen < 1", kDataTypeMismatch, 8},
      {"SUBSTR(1, 2)", kInvalidArgument, 0},
      {"x + LEFT('a', 'b')", kVariableNotFound, 0},
      {"1 + LEFT('a', 'b')", kInvalidArgument, 4},
      {"IIF(1, 2, 3)", kInvalidArgument, 0},
      {"BETWEEN(1, 'a', 2)", kInvalidArgument, 0},
  };
  for (const auto& c : cases) {
    try {
      Compile(c.text, ctx_);
      ADD_FAILURE() << c.text << " bound";
    } catch (const Error& e) {
      EXPECT_EQ(e.code(), c.code) << c.text << ": " << e.what();
      EXPECT_EQ(e.position(), c.position) << c.text << ": " << e.what();
    }
  }
  // A variable may change type; its operations are checked at evaluation.
  Expression e = Compile("gnCount + 1", ctx_);
  EXPECT_EQ(e.Evaluate().Debug(), "4");
  ctx_.SetVariable("gnCount", Value::Text("x"));
  try {
    e.Evaluate();
    ADD_FAILURE();
  } catch (const Error& err) {
    EXPECT_EQ(err.code(), kDataTypeMismatch);
    EXPECT_EQ(err.position(), 8);
  }
  // A filter that is not a condition.
  Expression f = Compile("loadcntl.year99", ctx_);
  EXPECT_THROW(f.Test(), Error);
}

TEST_F(Eval, NamesResolveToFieldsThenVariables) {
  struct Case {
    const char* text;
    const char* result;
  } cases[] = {
      {"personid", "'00012345'"},  // the first table that has it
      {"DEC31M.PERSONID", "'00012345'"}, {"dec31m->mjine26", "'1'"},
      {"gcthemect_code", "'053'"},       {"nosuch", "error 12"},
      {"loadcntl.nosuch", "error 12"},   {"nosuch.personid", "error 13"},
      {"nosuch->personid", "error 13"},
  };
  for (const auto& c : cases) EXPECT_EQ(Run(c.text), c.result) << c.text;
  try {
    Compile("year99 = 1 AND gcNosuch", ctx_);
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(e.position(), 15);
    EXPECT_STREQ(e.what(), "Variable 'gcNosuch' is not found");
  }
}

TEST_F(Eval, VariablesAreReadAgainAtEachEvaluation) {
  Expression e = Compile("cpar_tcode = GCThemeCt_code AND lchosen", ctx_);
  ctx_.exact = true;
  EXPECT_TRUE(e.Test());
  ctx_.SetVariable("GCThemeCt_code", Value::Text("054"));
  EXPECT_FALSE(e.Test());
  ctx_.SetVariable("GCThemeCt_code", Value::Text("053  "));
  EXPECT_TRUE(e.Test());
  // A variable released after binding fails at evaluation, naming it.
  ctx_.RemoveVariable("GCThemeCt_code");
  try {
    e.Test();
    ADD_FAILURE();
  } catch (const Error& err) {
    EXPECT_EQ(err.code(), kVariableNotFound);
    EXPECT_EQ(err.position(), 13);
  }
}

TEST_F(Eval, FieldsAreReadFromTheCurrentRow) {
  Expression e = Compile("loadcntl.year99=1996", ctx_);
  EXPECT_TRUE(e.Test());
  ctx_.value(year99_) = Value::Int(1997);
  EXPECT_FALSE(e.Test());
  ctx_.value(year99_) = Value::Null();
  EXPECT_FALSE(e.Test());
  EXPECT_TRUE(e.Evaluate().is_null());
}

TEST_F(Eval, InspectionOfBoundExpressions) {
  Expression alone = Compile("(dec31m.personid)", ctx_);
  ASSERT_TRUE(alone.field().has_value());
  EXPECT_EQ(alone.fields().size(), 1u);
  EXPECT_FALSE(alone.constant());

  Expression cond = Compile("dec31m.personid = loadcntl.personid AND personid > '0'", ctx_);
  EXPECT_FALSE(cond.field().has_value());
  // personid alone is loadcntl's (the first table that has it): two distinct fields.
  EXPECT_EQ(cond.fields().size(), 2u);

  Expression defa = Compile("INT(VAL(REPLICATE('9',3)))", ctx_);
  EXPECT_TRUE(defa.constant());
  EXPECT_EQ(defa.Evaluate().Debug(), "999");

  EXPECT_FALSE(Compile("gnCount", ctx_).constant());
  EXPECT_FALSE(Compile("DATE()", ctx_).constant());

  // Conjuncts bind on their own and outlive the tree.
  std::vector<Expression> parts;
  {
    auto tree = Parse("dec31m.personid = loadcntl.personid and ilgwt26 > 0 AND year99=1996");
    for (const Node* part : Conjuncts(*tree)) parts.push_back(Bind(*part, ctx_));
  }
  ASSERT_EQ(parts.size(), 3u);
  for (auto& p : parts) EXPECT_TRUE(p.Test());
  EXPECT_EQ(parts[1].fields().size(), 1u);
}

TEST_F(Eval, ConstantPartsThatFailAreLeftForEvaluation) {
  // The failing branch is never taken.
  EXPECT_EQ(Run("IIF(.T., 1, 1 / 0)"), "1");
  EXPECT_EQ(Run("IIF(.F., 1, 1 / 0)"), "error 1307");
  EXPECT_EQ(Run(".F. AND 1 / 0 = 1"), ".F.");
}

}  // namespace
}  // namespace velk::engine::expr
