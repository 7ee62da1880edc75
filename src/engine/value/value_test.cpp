#include "engine/value/value.h"

#include <gtest/gtest.h>

#include "engine/value/cp1252.h"

namespace velk::engine {
namespace {

TEST(Date, TextRoundTripAndValidation) {
  for (const char* t : {"19960101", "20000229", "18991231", "20261226"}) {
    Date d;
    ASSERT_TRUE(DateFromText(t, d)) << t;
    EXPECT_EQ(DateToText(d), t);
  }
  Date d;
  EXPECT_TRUE(DateFromText("        ", d));
  EXPECT_TRUE(d.blank());
  for (const char* t : {"19990229", "2000130 ", "abcdefgh", "2000011"}) {
    EXPECT_FALSE(DateFromText(t, d)) << t;
  }
  Date a, b;
  DateFromText("19991231", a);
  DateFromText("20000101", b);
  EXPECT_EQ(b.jd - a.jd, 1);
}

TEST(Value, KindsAndEquality) {
  EXPECT_TRUE(Value().is_null());
  EXPECT_EQ(Value::Text("ab"), Value::Text(std::string("ab")));
  EXPECT_NE(Value::Text("ab"), Value::Text("ab "));
  EXPECT_EQ(Value::Num(*Number::Parse("1.50")), Value::Num(*Number::Parse("1.5")));
  Value v = Value::Int(3);
  v.SetText("reuse");
  EXPECT_EQ(v.text(), "reuse");
  EXPECT_EQ(Value::Logical(true).Debug(), ".T.");
}

TEST(Cp1252, OneRuleOfCaseForEveryLetter) {
  // Capital and small letter pairs as Unicode pairs them, in Windows-1252 bytes.
  const std::string small = "az\xE0\xE9\xFE\x9A\x9C\x9E\xFF";
  const std::string capital = "AZ\xC0\xC9\xDE\x8A\x8C\x8E\x9F";
  EXPECT_EQ(Cp1252Upper(small), capital);
  EXPECT_EQ(Cp1252Lower(capital), small);
  // Signs, the sharp s, the micro sign and the florin have no other case.
  const std::string alone = "1 \xD7\xF7\xDF\xB5\x83";
  EXPECT_EQ(Cp1252Upper(alone), alone);
  EXPECT_EQ(Cp1252Lower(alone), alone);
}

TEST(Cp1252, RoundTripThroughUtf8) {
  std::string bytes = "R\xE9ponse \x80 \x93ok\x94 \xFF";
  std::string utf8 = Cp1252ToUtf8(bytes);
  EXPECT_EQ(utf8, "R\xC3\xA9ponse \xE2\x82\xAC \xE2\x80\x9Cok\xE2\x80\x9D \xC3\xBF");
  EXPECT_EQ(Utf8ToCp1252(utf8), bytes);
  EXPECT_FALSE(Utf8ToCp1252("\xE4\xB8\xAD"));  // a character Windows-1252 lacks
  EXPECT_FALSE(Utf8ToCp1252("\xC3"));          // cut short
}

}  // namespace
}  // namespace velk::engine
