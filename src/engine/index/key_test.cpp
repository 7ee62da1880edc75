/*
 * Checks the key encodings at three levels: exact bytes for a few numbers, byte order against
 * value order for each key type, and the errors raised for unusable types, lengths and values. The
 * order test is driven by a table of ascending value lists, so a new case is one more value in its
 * place.
 */
#include "engine/index/key.h"

#include <gtest/gtest.h>

#include "engine/error.h"

namespace velk::engine::index {
namespace {

std::string Hex(const std::string& s) {
  static const char* d = "0123456789ABCDEF";
  std::string out;
  // The unsigned type matters: a signed byte of 0x80 or more would give a negative index into the
  // digits.
  for (unsigned char c : s) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

TEST(IndexKeyTest, NumericBytesFollowTheTransformedDouble) {
  const KeySpec n = MakeKeySpec(KeyType::kNumeric);
  // As a double 1 is 3FF0000000000000; setting the top bit gives BFF0.... For -1, BFF0000000000000
  // is inverted to 400FFFFFFFFFFFFF.
  EXPECT_EQ(Hex(EncodeKey(Value::Int(1), n)), "BFF0000000000000");
  EXPECT_EQ(Hex(EncodeKey(Value::Int(-1), n)), "400FFFFFFFFFFFFF");
  EXPECT_EQ(Hex(EncodeKey(Value::Int(0), n)), "8000000000000000");
  EXPECT_EQ(EncodeKey(Value::Num(Number::Double(-0.0)), n), EncodeKey(Value::Int(0), n));
  // The same quantity at two decimal scales must give one key, or a seek would depend on how a
  // number was written.
  EXPECT_EQ(EncodeKey(Value::Num(Number::Exact(96, 1)), n),
            EncodeKey(Value::Num(Number::Exact(960, 2)), n));
}

TEST(IndexKeyTest, ByteOrderIsValueOrder) {
  struct Case {
    const char* what;
    KeySpec spec;
    std::vector<Value> ascending;
  };
  // Each list must be strictly ascending and starts with a null, whose zero bytes sort below even
  // the blank text, date and date-time.
  const Case cases[] = {
      {"numbers",
       MakeKeySpec(KeyType::kNumeric),
       {Value(), Value::Num(Number::Double(-1e300)), Value::Num(Number::Exact(-25, 1)),
        Value::Int(-1), Value::Num(Number::Exact(-5, 1)), Value::Int(0),
        Value::Num(Number::Exact(25, 2)), Value::Int(1), Value::Num(Number::Exact(96, 1)),
        Value::Int(10), Value::Num(Number::Double(1e300))}},
      {"texts",
       MakeKeySpec(KeyType::kCharacter, 4),
       {Value(), Value::Text(""), Value::Text("ABC"), Value::Text("ABCD"), Value::Text("Z"),
        Value::Text("abc"), Value::Text("z"), Value::Text("\xE9t\xE9")}},
      {"dates",
       MakeKeySpec(KeyType::kDate),
       {Value(), Value::Day(Date{}), Value::Day(Date{JulianDay(1899, 12, 31)}),
        Value::Day(Date{JulianDay(1996, 2, 29)}), Value::Day(Date{JulianDay(2024, 1, 1)})}},
      {"date-times",
       MakeKeySpec(KeyType::kDateTime),
       {Value(), Value::Stamp(DateTime{}), Value::Stamp(DateTime{JulianDay(2000, 1, 1), 0}),
        Value::Stamp(DateTime{JulianDay(2000, 1, 1), 1000}),
        Value::Stamp(DateTime{JulianDay(2000, 1, 2), 0})}},
      {"logicals",
       MakeKeySpec(KeyType::kLogical),
       {Value(), Value::Logical(false), Value::Logical(true)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (size_t i = 0; i < c.ascending.size(); ++i) {
      const std::string k = EncodeKey(c.ascending[i], c.spec);
      EXPECT_EQ(k.size(), static_cast<size_t>(c.spec.length));
      if (i > 0) {
        // Strings compare their bytes as unsigned, like memcmp, so the text starting with \xE9
        // lands after "z". Comparing neighbours is enough, since the order is transitive.
        EXPECT_LT(EncodeKey(c.ascending[i - 1], c.spec), k) << c.ascending[i].Debug();
      }
    }
  }
}

TEST(IndexKeyTest, TextIsPaddedWithBlanksOrCut) {
  const KeySpec c = MakeKeySpec(KeyType::kCharacter, 6);
  EXPECT_EQ(EncodeKey(Value::Text("abc"), c), "abc   ");
  EXPECT_EQ(EncodeKey(Value::Text("abc"), c), EncodeKey(Value::Text("abc   "), c));
  EXPECT_EQ(EncodeKey(Value::Text("abcdefgh"), c), "abcdef");
  EXPECT_EQ(EncodeKey(Value(), c), std::string(6, '\0'));
  // The prefix stays two bytes long; padded to six it would no longer match a key such as "abc
  // ".
  EXPECT_EQ(EncodePrefix(Value::Text("ab"), c), "ab");
  EXPECT_EQ(EncodePrefix(Value::Text("abcdefgh"), c), "abcdef");
}

TEST(IndexKeyTest, SpecsAndMismatches) {
  EXPECT_EQ(KeySpecForField('C', 12), (KeySpec{KeyType::kCharacter, 12}));
  // The width of 4 is ignored for these letters: each one yields an eight-byte numeric key.
  for (char t : {'N', 'F', 'I', 'B', 'Y'}) {
    EXPECT_EQ(KeySpecForField(t, 4), (KeySpec{KeyType::kNumeric, 8})) << t;
  }
  EXPECT_EQ(KeySpecForField('D', 8), (KeySpec{KeyType::kDate, 8}));
  EXPECT_EQ(KeySpecForField('T', 8), (KeySpec{KeyType::kDateTime, 8}));
  EXPECT_EQ(KeySpecForField('L', 1), (KeySpec{KeyType::kLogical, 1}));

  // Runs `f` and returns the code of the Error it throws, or 0 when it throws none, so a missing
  // error fails the comparison.
  auto code = [](auto&& f) {
    try {
      f();
    } catch (const Error& e) {
      return e.code();
    }
    return 0;
  };
  EXPECT_EQ(code([] { KeySpecForField('G', 10); }), kDataTypeMismatch);
  EXPECT_EQ(code([] { KeySpecForField('U', 0); }), kDataTypeMismatch);
  // One past the longest key allowed, 240.
  EXPECT_EQ(code([] { MakeKeySpec(KeyType::kCharacter, 241); }), kInvalidArgument);
  EXPECT_EQ(code([] { EncodeKey(Value::Int(1), MakeKeySpec(KeyType::kCharacter, 3)); }),
            kDataTypeMismatch);
  EXPECT_EQ(code([] { EncodeKey(Value::Text("1"), MakeKeySpec(KeyType::kNumeric)); }),
            kDataTypeMismatch);
  // Dates and numbers share an encoding, yet a number is still refused for a date key.
  EXPECT_EQ(code([] { EncodeKey(Value::Int(1), MakeKeySpec(KeyType::kDate)); }), kDataTypeMismatch);
}

}  // namespace
}  // namespace velk::engine::index
