#include "engine/expr/parser.h"

#include <gtest/gtest.h>

#include "engine/error.h"

namespace velk::engine::expr {
namespace {

// The tree in prefix form: (op a b), f(args), alias.name, literals as Value::Debug gives them.
std::string Dump(const Node& n) {
  switch (n.kind) {
    case NodeKind::kLiteral:
      return n.literal.Debug();
    case NodeKind::kName:
      return n.alias.empty() ? n.name : n.alias + "." + n.name;
    case NodeKind::kUnary:
      return "(" + std::string(n.op == Op::kNeg ? "neg" : OpText(n.op)) + " " + Dump(*n.args[0]) +
             ")";
    case NodeKind::kBinary:
      return "(" + std::string(OpText(n.op)) + " " + Dump(*n.args[0]) + " " + Dump(*n.args[1]) +
             ")";
    case NodeKind::kCall: {
      std::string s = std::string(InfoOf(n.fn).name) + "(";
      for (size_t i = 0; i < n.args.size(); ++i) s += (i ? " " : "") + Dump(*n.args[i]);
      return s + ")";
    }
  }
  return "?";
}

std::string ParseDump(std::string_view text) { return Dump(*Parse(text)); }

TEST(Parser, PrecedenceAndBrackets) {
  struct Case {
    const char* text;
    const char* tree;
  } cases[] = {
      {"a OR b AND c", "(OR a (AND b c))"},
      {"a AND b OR c AND d", "(OR (AND a b) (AND c d))"},
      {"(a OR b) AND c", "(AND (OR a b) c)"},
      {"NOT a AND b", "(AND (NOT a) b)"},
      {"NOT a = 1", "(NOT (= a 1))"},
      {"!a .AND. .NOT. b .OR. c", "(OR (AND (NOT a) (NOT b)) c)"},
      {"x.AND.y", "(AND x y)"},
      {"1 + 2 * 3 = 7", "(= (+ 1 (* 2 3)) 7)"},
      {"(1 + 2) * 3", "(* (+ 1 2) 3)"},
      {"8 - 3 - 2", "(- (- 8 3) 2)"},
      {"8 / 4 / 2", "(/ (/ 8 4) 2)"},
      {"-2 ^ 2", "(neg (^ 2 2))"},
      {"2 ** 3 ^ 2", "(^ (^ 2 3) 2)"},
      {"2 ^ -1", "(^ 2 (neg 1))"},
      {"2 ^ - -1 ^ 2", "(^ (^ 2 (neg (neg 1))) 2)"},
      {"7 % 3 * 2", "(* (% 7 3) 2)"},
      {"a $ b + c", "($ a (+ b c))"},
      {"a == b # c", "(<> (== a b) c)"},
      {"a != b <> c", "(<> (<> a b) c)"},
      {"a <= b AND c >= d AND e < f AND g > h",
       "(AND (AND (AND (<= a b) (>= c d)) (< e f)) (> g h))"},
      {"dec31m.personid = loadcntl.personid and w > 0",
       "(AND (= dec31m.personid loadcntl.personid) (> w 0))"},
      {"t->f = 1", "(= t.f 1)"},
      {"(d31hh26 + d31fam26)", "(+ d31hh26 d31fam26)"},
      {"personid + STR(jobid)", "(+ personid STR(jobid))"},
      {"INT(VAL(REPLICATE('9',3)))", "INT(VAL(REPLICATE('9' 3)))"},
      {"subs(x, 2) + AllT(y) + repl('-', 3) + left (z, 1)",
       "(+ (+ (+ SUBSTR(x 2) ALLTRIM(y)) REPLICATE('-' 3)) LEFT(z 1))"},
      {"date() + 1", "(+ DATE() 1)"},
      {"year", "year"},
      {"a = NOT b", "(= a (NOT b))"},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseDump(c.text), c.tree) << c.text;
}

TEST(Parser, Literals) {
  struct Case {
    const char* text;
    const char* value;
  } cases[] = {
      {"'01'", "'01'"},
      {"\"02\"", "'02'"},
      {"[it's \"x\"]", "'it's \"x\"'"},
      {"''", "''"},
      {"1996", "1996"},
      {"50.50", "50.5"},
      {"99.999999", "99.999999"},
      {"5.", "5"},
      {".5", "0.5"},
      {"1.5e3", "1500"},
      {".T.", ".T."},
      {".f.", ".F."},
      {".Y.", ".T."},
      {".n.", ".F."},
      {".NULL.", ".NULL."},
      {"{^1999-12-31}", "{19991231}"},
      {"{^2000/2/29}", "{20000229}"},
      {"{}", "{        }"},
      {"{^1999-12-31 13:45:10}", "{19991231 13:45:10}"},
  };
  for (const auto& c : cases) {
    auto n = Parse(c.text);
    ASSERT_EQ(n->kind, NodeKind::kLiteral) << c.text;
    EXPECT_EQ(n->literal.Debug(), c.value) << c.text;
  }
  // Numbers keep their exact decimals.
  auto n = Parse("9999.99");
  ASSERT_TRUE(n->literal.number().exact());
  EXPECT_EQ(n->literal.number().scale(), 2);
  // 16 nines stay exact, where a double would round them up.
  EXPECT_EQ(Parse("9999999999999999")->literal.number().ToString(), "9999999999999999");
}

TEST(Parser, SyntaxErrorsNameTheTokenAndItsPosition) {
  struct Case {
    const char* text;
    int code;
    int position;
    const char* names;
  } cases[] = {
      {"a = ", kSyntaxError, 4, "ends too early"},
      {"a = = b", kSyntaxError, 4, "'='"},
      {"a b", kSyntaxError, 2, "'b'"},
      {"(a = 1", kSyntaxError, 0, "bracket"},
      {"a = 1)", kSyntaxError, 5, "')'"},
      {"x = 'abc", kSyntaxError, 4, "not closed"},
      {"x = [abc", kSyntaxError, 4, "not closed"},
      {"x @ y", kSyntaxError, 2, "'@'"},
      {"12abc", kSyntaxError, 0, "'12abc'"},
      {"{^1999-02-30}", kSyntaxError, 0, "{^1999-02-30}"},
      {"{1999}", kSyntaxError, 0, "{1999}"},
      {"a = .X.", kSyntaxError, 4, "'.'"},
      {"NOSUCH(1)", kSyntaxError, 0, "NOSUCH"},
      {"SUB('abc', 1)", kSyntaxError, 0, "SUB"},  // abbreviations need four letters
      {"SUBSTRX('abc', 1)", kSyntaxError, 0, "SUBSTRX"},
      {"f(1,)", kSyntaxError, 0, "'f'"},
      {"LEFT('a', 1,", kSyntaxError, 12, "ends too early"},
      {"LEFT('a')", kInvalidArgument, 0, "LEFT"},
      {"x + STR()", kInvalidArgument, 4, "STR"},
      {"IIF(a, b)", kInvalidArgument, 0, "IIF"},
  };
  for (const auto& c : cases) {
    try {
      Parse(c.text);
      ADD_FAILURE() << c.text << " parsed";
    } catch (const Error& e) {
      EXPECT_EQ(e.code(), c.code) << c.text << ": " << e.what();
      EXPECT_EQ(e.position(), c.position) << c.text << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find(c.names), std::string::npos)
          << c.text << ": " << e.what();
    }
  }
}

TEST(Parser, DeepNestingIsRefusedNotACrash) {
  std::string deep(5000, '(');
  deep += "1" + std::string(5000, ')');
  EXPECT_THROW(Parse(deep), Error);
  std::string chain = "a";
  for (int i = 0; i < 3000; ++i) chain += " AND a";
  EXPECT_THROW(Parse(chain), Error);
  std::string nots(3000, '!');
  EXPECT_THROW(Parse(nots + "a"), Error);
}

TEST(Parser, PrefixStopsWhereTheExpressionEnds) {
  struct Case {
    const char* text;
    size_t start;
    const char* tree;
    const char* rest;
  } cases[] = {
      {"SELECT loadcntl.year99 year,loadcntl.personid", 7, "loadcntl.year99", " year,"},
      {"SELECT (d31hh26) hhldid ,dec31m.year26 year", 7, "d31hh26", " hhldid"},
      {"WHERE chr1 = '05' ORDER BY chr1", 6, "(= chr1 '05')", " ORDER"},
      {"ON a.x = b.x AND b.y = 1996 LEFT JOIN t ON", 3, "(AND (= a.x b.x) (= b.y 1996))",
       " LEFT JOIN"},
      {"x C(2) defa REPLICATE('9',2),y N(3)", 12, "REPLICATE('9' 2)", ",y"},
      {"y N(3) defa INT(VAL(REPLICATE('9',3))))", 12, "INT(VAL(REPLICATE('9' 3)))", ")"},
      {"WHERE date1 < '19990101' INTO TABLE C:\\tmp\\x PLAIN", 6, "(< date1 '19990101')", " INTO"},
      {"WITH  X1A51999.personid,ailgwt26 WITH", 4, "X1A51999.personid", ",ailgwt26"},
      {"defa 9999.99)", 5, "9999.99", ")"},
      {"a = 1 \\bad", 0, "(= a 1)", " \\bad"},
  };
  for (const auto& c : cases) {
    size_t pos = c.start;
    auto n = ParsePrefix(c.text, pos);
    EXPECT_EQ(Dump(*n), c.tree) << c.text;
    EXPECT_EQ(std::string_view(c.text).substr(pos, std::string_view(c.rest).size()), c.rest)
        << c.text;
  }
  // Offsets of nodes and errors are those of the whole command.
  size_t pos = 6;
  auto n = ParsePrefix("WHERE num1 > 150", pos);
  EXPECT_EQ(n->position, 11);
  EXPECT_EQ(n->start, 6);
  EXPECT_EQ(n->end, 16);
  pos = 6;
  try {
    ParsePrefix("WHERE num1 > ", pos);
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(e.position(), 13);
  }
}

TEST(Parser, ConjunctsAndNames) {
  auto n = Parse("a.x = b.x AND (b.y = 1 AND c) AND NOT (d OR e.z)");
  auto parts = Conjuncts(*n);
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(Dump(*parts[0]), "(= a.x b.x)");
  EXPECT_EQ(Dump(*parts[1]), "(= b.y 1)");
  EXPECT_EQ(Dump(*parts[2]), "c");
  EXPECT_EQ(Dump(*parts[3]), "(NOT (OR d e.z))");
  EXPECT_EQ(Conjuncts(*Parse("a OR b")).size(), 1u);
  std::string names;
  for (const Node* name : Names(*n)) names += Dump(*name) + " ";
  EXPECT_EQ(names, "a.x b.x b.y c d e.z ");
  auto copy = Clone(*n);
  EXPECT_EQ(Dump(*copy), Dump(*n));
}

TEST(FunctionNames, MatchWithoutCaseAndByFourLetterAbbreviation) {
  struct Case {
    const char* name;
    Fn fn;
  } cases[] = {
      {"substr", Fn::kSubstr},  {"SUBS", Fn::kSubstr},     {"Subst", Fn::kSubstr},
      {"REPL", Fn::kReplicate}, {"RECN", Fn::kRecNo},      {"RECC", Fn::kRecCount},
      {"DTOS", Fn::kDtos},      {"DTOC", Fn::kDtoc},       {"DATE", Fn::kDate},
      {"ISNU", Fn::kIsNull},    {"ALLT", Fn::kAllTrim},    {"at", Fn::kAt},
      {"SUB", Fn::kNone},       {"REPLICATEX", Fn::kNone}, {"RE", Fn::kNone},
  };
  for (const auto& c : cases) {
    const FunctionInfo* f = FindFunction(c.name);
    EXPECT_EQ(f ? f->fn : Fn::kNone, c.fn) << c.name;
  }
}

}  // namespace
}  // namespace velk::engine::expr
