#pragma once
// The values the engine reads from and writes to fields, and that expressions compute.
// Texts are Windows-1252 bytes, never UTF-8; a memo is a text. Dates are day numbers so that they
// compare and subtract directly.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "engine/value/number.h"

namespace velk::engine {

// The longest text a value holds: what an expression builds and what a memo read takes. Longer
// ones are errors rather than allocations a mistaken count or a damaged file could make
// unbounded.
inline constexpr size_t kMaxTextLength = 16 * 1024 * 1024;

// Julian day number; 0 is the blank date.
struct Date {
  int32_t jd = 0;
  bool blank() const { return jd == 0; }
  friend bool operator==(Date, Date) = default;
  friend auto operator<=>(Date, Date) = default;
};

// Julian day and milliseconds since midnight; jd 0 is the blank date-time.
struct DateTime {
  int32_t jd = 0;
  int32_t ms = 0;
  bool blank() const { return jd == 0; }
  friend bool operator==(DateTime, DateTime) = default;
  friend auto operator<=>(DateTime, DateTime) = default;
};

// Day number of a calendar date; the date must be valid (see ValidDate).
int32_t JulianDay(int year, int month, int day);
void CalendarDate(int32_t jd, int& year, int& month, int& day);
bool ValidDate(int year, int month, int day);
// "yyyymmdd" of a date, eight blanks for the blank date.
std::string DateToText(Date d);
// Reads "yyyymmdd"; blanks give the blank date; anything else gives false.
bool DateFromText(std::string_view text, Date& out);

class Value {
 public:
  enum class Kind : uint8_t { Null, Text, Number, Logical, Date, DateTime };

  Value() = default;  // null
  static Value Null() { return Value(); }
  static Value Text(std::string bytes) { return Value(std::move(bytes)); }
  static Value Text(std::string_view bytes) { return Value(std::string(bytes)); }
  static Value Text(const char* bytes) { return Value(std::string(bytes)); }
  static Value Num(Number n) { return Value(n); }
  static Value Int(int64_t n) { return Value(Number::Int(n)); }
  static Value Logical(bool b) { return Value(b); }
  static Value Day(engine::Date d) { return Value(d); }
  static Value Stamp(engine::DateTime t) { return Value(t); }

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool is_null() const { return kind() == Kind::Null; }
  bool is_text() const { return kind() == Kind::Text; }
  bool is_number() const { return kind() == Kind::Number; }
  bool is_logical() const { return kind() == Kind::Logical; }
  bool is_date() const { return kind() == Kind::Date; }
  bool is_datetime() const { return kind() == Kind::DateTime; }

  // REQUIRES: the value is of that kind.
  const std::string& text() const { return std::get<std::string>(v_); }
  std::string& text() { return std::get<std::string>(v_); }
  const Number& number() const { return std::get<Number>(v_); }
  bool logical() const { return std::get<bool>(v_); }
  engine::Date date() const { return std::get<engine::Date>(v_); }
  engine::DateTime datetime() const { return std::get<engine::DateTime>(v_); }

  // Assigns a text reusing this value's buffer (scans decode into the same row over and over).
  void SetText(std::string_view bytes) {
    if (auto* s = std::get_if<std::string>(&v_)) {
      s->assign(bytes.data(), bytes.size());
    } else {
      v_.emplace<std::string>(bytes);
    }
  }
  void SetNull() { v_.emplace<std::monostate>(); }
  void SetNumber(Number n) { v_ = n; }
  void SetLogical(bool b) { v_ = b; }
  void SetDate(engine::Date d) { v_ = d; }
  void SetDateTime(engine::DateTime t) { v_ = t; }

  // Exact equality of kind and content (texts byte for byte, numbers by value); for tests and
  // containers. Comparison rules of expressions live with the expressions.
  friend bool operator==(const Value& a, const Value& b);

  // A readable form for messages, dumps and tests: .NULL., 'text', 12.5, .T., {yyyymmdd}.
  std::string Debug() const;

 private:
  explicit Value(std::string s) : v_(std::move(s)) {}
  explicit Value(Number n) : v_(n) {}
  explicit Value(bool b) : v_(b) {}
  explicit Value(engine::Date d) : v_(d) {}
  explicit Value(engine::DateTime t) : v_(t) {}

  std::variant<std::monostate, std::string, Number, bool, engine::Date, engine::DateTime> v_;
};

// Lets test frameworks print values.
void PrintTo(const Value& v, std::ostream* os);

}  // namespace velk::engine
