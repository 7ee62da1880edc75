// The engine's own form of field bytes against what Get and EncodeField actually do: every string
// of a few bytes over the characters a numeric field can hold.

#include "engine/dbf/own_form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/error.h"
#include "testing/temp_dir.h"

namespace velk::engine::dbf {
namespace {

// What EncodeField writes for the value Get reads from `bytes`, or "" when Get reads a null.
std::string RoundTrip(Table& t, int field, const std::string& bytes) {
  // A blank record around the bytes leaves the null flags clear, so only the tested field decides
  // the result.
  std::string rec = t.BlankRecord();
  rec.replace(static_cast<size_t>(t.fields()[static_cast<size_t>(field)].offset), bytes.size(),
              bytes);
  Value v;
  t.Get(rec, field, v);
  // The tested strings are never empty, so "" cannot equal one and counts as not being in the own
  // form.
  if (v.is_null()) return "";
  // A fresh record, not the one read from: bytes EncodeField left unwritten would otherwise still
  // show the input and pass.
  std::string out = t.BlankRecord();
  try {
    t.EncodeField(field, v, out.data());
  } catch (const Error&) {
    return "";  // "1e3" in N(3)
  }
  return out.substr(static_cast<size_t>(t.fields()[static_cast<size_t>(field)].offset),
                    bytes.size());
}

// Tries every string over the 16 characters at each shape. The three shapes of width 4 give 65536
// strings apiece, about 205000 for all shapes together, which is why the widths stay small.
TEST(OwnForm, NumericBytesAreOwnExactlyWhenTheyReadAndWriteBackTheSame) {
  test::TempDir dir;
  struct Shape {
    int width, decimals;
  };
  const std::vector<Shape> shapes = {{1, 0}, {2, 0}, {3, 0}, {3, 1}, {4, 0}, {4, 1}, {4, 2}};
  std::vector<FieldSpec> specs;
  for (size_t i = 0; i < shapes.size(); ++i) {
    specs.push_back({.name = "n" + std::to_string(i),
                     .type = type::kNumeric,
                     .width = shapes[i].width,
                     .decimals = shapes[i].decimals});
  }
  auto t = Table::Create(dir.path() / "n.dbf", specs);
  const std::string alphabet = " -.0123456789*+e";
  int own = 0;
  for (size_t i = 0; i < shapes.size(); ++i) {
    const Shape s = shapes[i];
    std::vector<size_t> digit(static_cast<size_t>(s.width), 0);
    // Counts like an odometer: digit holds one index into the alphabet for each place, and the
    // last place turns fastest.
    for (bool more = true; more;) {
      std::string b;
      for (size_t d : digit) b += alphabet[d];
      int64_t scaled = 0;
      const bool is_own = ReadOwnNumeric(b.data(), s.width, s.decimals, scaled);
      const std::string back = RoundTrip(*t, static_cast<int>(i), b);
      SCOPED_TRACE("N(" + std::to_string(s.width) + "," + std::to_string(s.decimals) + ") '" + b +
                   "'");
      // Equality tests both directions: no foreign bytes accepted, and none of the engine's own
      // refused.
      EXPECT_EQ(is_own, back == b);
      // The two checks are separate code, so they are held to the same answer on every string.
      EXPECT_EQ(IsOwnNumeric(b.data(), s.width, s.decimals), is_own);
      if (is_own) {
        ++own;
        Value v;
        std::string rec = t->BlankRecord();
        rec.replace(static_cast<size_t>(t->fields()[i].offset), b.size(), b);
        t->Get(rec, static_cast<int>(i), v);
        // The round trip alone does not show a wrong scale: "1.5" in N(3,1) must give 15 with one
        // decimal.
        EXPECT_EQ(v.number(), Number::Exact(scaled, s.decimals));
      }
      more = false;
      for (size_t k = digit.size(); k-- > 0;) {
        // A place that passes the last character goes back to the first and carries to its left.
        // When all of them do, more stays false and the loop ends.
        if (++digit[k] < alphabet.size()) {
          more = true;
          break;
        }
        digit[k] = 0;
      }
    }
  }
  EXPECT_GT(own, 10000);  // the enumeration reached the numbers
}

// The specs give no widths because Create sets them for both types, 1 and 8.
TEST(OwnForm, LogicalsAndDates) {
  test::TempDir dir;
  auto t = Table::Create(dir.path() / "ld.dbf",
                         std::vector<FieldSpec>{{.name = "l", .type = type::kLogical},
                                                {.name = "d", .type = type::kDate}});
  for (std::string b : {"T", "F", "t", "Y", "?", " "}) {
    EXPECT_EQ(IsOwnForm(t->fields()[0], b.data()), RoundTrip(*t, 0, b) == b) << b;
  }
  // Besides plain dates, these cover a day that does not exist, blanks among the digits, letters,
  // and year 0.
  for (std::string b : {"19960131", "        ", "19960230", "0050 101", "00500101", "2001013 ",
                        "abcdefgh", "99991231", "00000000"}) {
    EXPECT_EQ(IsOwnForm(t->fields()[1], b.data()), RoundTrip(*t, 1, b) == b) << b;
  }
}

}  // namespace
}  // namespace velk::engine::dbf
