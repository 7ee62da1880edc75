#include "engine/value/value.h"

#include <cstdio>
#include <ostream>

namespace velk::engine {

int32_t JulianDay(int year, int month, int day) {
  // Gregorian calendar to Julian day number (Fliegel and Van Flandern).
  int a = (14 - month) / 12;
  int y = year + 4800 - a;
  int m = month + 12 * a - 3;
  return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

void CalendarDate(int32_t jd, int& year, int& month, int& day) {
  int a = jd + 32044;
  int b = (4 * a + 3) / 146097;
  int c = a - 146097 * b / 4;
  int d = (4 * c + 3) / 1461;
  int e = c - 1461 * d / 4;
  int m = (5 * e + 2) / 153;
  day = e - (153 * m + 2) / 5 + 1;
  month = m + 3 - 12 * (m / 10);
  year = 100 * b + d - 4800 + m / 10;
}

bool ValidDate(int year, int month, int day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  int max = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
  return day <= max;
}

std::string DateToText(Date d) {
  if (d.blank()) return std::string(8, ' ');
  int y, m, day;
  CalendarDate(d.jd, y, m, day);
  char buf[40];  // room for any int, so that optimised builds see no truncation
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, day);
  return buf;
}

bool DateFromText(std::string_view t, Date& out) {
  if (t.find_first_not_of(' ') == std::string_view::npos) {
    out = Date{};
    return true;
  }
  if (t.size() != 8) return false;
  int v[8];
  for (int i = 0; i < 8; ++i) {
    if (t[i] < '0' || t[i] > '9') return false;
    v[i] = t[i] - '0';
  }
  int y = v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3];
  int m = v[4] * 10 + v[5];
  int d = v[6] * 10 + v[7];
  if (!ValidDate(y, m, d)) return false;
  out = Date{JulianDay(y, m, d)};
  return true;
}

bool operator==(const Value& a, const Value& b) { return a.v_ == b.v_; }

std::string Value::Debug() const {
  switch (kind()) {
    case Kind::Null:
      return ".NULL.";
    case Kind::Text:
      return "'" + text() + "'";
    case Kind::Number:
      return number().ToString();
    case Kind::Logical:
      return logical() ? ".T." : ".F.";
    case Kind::Date:
      return "{" + DateToText(date()) + "}";
    case Kind::DateTime: {
      char buf[32];
      auto t = datetime();
      std::snprintf(buf, sizeof buf, " %02d:%02d:%02d}", t.ms / 3600000, t.ms / 60000 % 60,
                    t.ms / 1000 % 60);
      return "{" + DateToText(Date{t.jd}) + buf;
    }
  }
  return "?";
}

void PrintTo(const Value& v, std::ostream* os) { *os << v.Debug(); }

}  // namespace velk::engine
