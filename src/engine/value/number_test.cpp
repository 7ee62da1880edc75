#include "engine/value/number.h"

#include <gtest/gtest.h>

namespace velk::engine {
namespace {

struct FormatCase {
  const char* text;
  int decimals;
  const char* expected;
};

TEST(Number, ParseAndFormatKeepDecimalDigits) {
  const FormatCase cases[] = {
      {"  9.6", 1, "9.6"},         {"9.6", 2, "9.60"},
      {"-0.25", 1, "-0.3"},        {"0.25", 1, "0.3"},
      {"-0.04", 1, "0.0"},         {"12", 0, "12"},
      {"   ", 2, "0.00"},          {"2.675", 2, "2.68"},
      {"-12.5", 0, "-13"},         {"123456789012345678", 0, "123456789012345678"},
      {"0.000001", 6, "0.000001"}, {"+7.", 1, "7.0"},
      {"1.5E+3", 0, "1500"},       {"- 3", 0, "-3"},
  };
  for (const auto& c : cases) {
    auto n = Number::Parse(c.text);
    ASSERT_TRUE(n) << c.text;
    EXPECT_EQ(n->Format(c.decimals), c.expected) << c.text;
  }
}

TEST(Number, ParseRejectsGarbage) {
  for (const char* t : {"abc", "1.2.3", "--1", "1e", "*****", "12 3", "."}) {
    EXPECT_FALSE(Number::Parse(t)) << t;
  }
}

TEST(Number, ArithmeticStaysExactAndComparesAcrossScales) {
  Number a = *Number::Parse("0.1"), b = *Number::Parse("0.2");
  EXPECT_EQ(Compare(a + b, *Number::Parse("0.3")), 0);
  EXPECT_TRUE((a + b).exact());
  EXPECT_EQ((*Number::Parse("1.50") * *Number::Parse("-2.5")).Format(3), "-3.750");
  EXPECT_EQ(Number::Divide(Number::Int(10), Number::Int(4), 2).Format(2), "2.50");
  EXPECT_EQ(Number::Divide(Number::Int(2), Number::Int(3), 4).Format(4), "0.6667");
  EXPECT_EQ(Compare(*Number::Parse("1.0"), Number::Int(1)), 0);
  EXPECT_LT(Compare(*Number::Parse("-1.5"), Number::Int(-1)), 0);
  EXPECT_EQ(Compare(Number::Double(0.5), *Number::Parse("0.50")), 0);
  // Past 64 bits the result turns approximate instead of wrapping.
  Number big = Number::Int(INT64_MAX);
  EXPECT_FALSE((big + big).exact());
  EXPECT_GT((big + big).ToDouble(), 1e19);
}

TEST(Number, CanonicalFormsAgreeForEqualNumbers) {
  EXPECT_EQ(Number::Parse("2.500")->Canonical().ToString(), "2.5");
  EXPECT_EQ(Number::Double(2.5).Canonical().ToString(), "2.5");
  EXPECT_EQ(Number::Parse("-0.00")->Canonical().ToString(), "0");
  EXPECT_EQ(Number::Parse("1234.5678")->Round(2).Format(2), "1234.57");
  EXPECT_EQ(Number::Parse("1250")->Round(-2).Format(0), "1300");
  EXPECT_EQ(Number::Parse("-7.9")->Trunc().Format(0), "-7");
}

}  // namespace
}  // namespace velk::engine
