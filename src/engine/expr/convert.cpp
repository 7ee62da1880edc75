#include "engine/expr/convert.h"

#include <cstdio>

namespace velk::engine::expr {

std::string StrOf(const Number& n, int width, int decimals) {
  for (int k = decimals; k >= 0; --k) {
    std::string s = n.Format(k);
    if (static_cast<int>(s.size()) > width && k > 0) {
      if (s.starts_with("0.")) {
        s.erase(0, 1);
      } else if (s.starts_with("-0.")) {
        s.erase(1, 1);
      }
    }
    if (static_cast<int>(s.size()) <= width) {
      s.insert(0, static_cast<size_t>(width) - s.size(), ' ');
      return s;
    }
  }
  return std::string(static_cast<size_t>(width), '*');
}

Number ValOf(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  const size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return Number();
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && text[j] >= '0' && text[j] <= '9') {
      while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
      i = j;
    }
  }
  auto n = Number::Parse(text.substr(start, i - start));
  return n ? *n : Number();
}

std::string DateToDisplay(Date d) {
  if (d.blank()) return "    /  /  ";
  int y, m, day;
  CalendarDate(d.jd, y, m, day);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", y, m, day);
  return buf;
}

Date DateFromDisplay(std::string_view text) {
  int parts[3] = {0, 0, 0};
  int count = 0;
  size_t i = 0;
  while (i < text.size() && count < 3) {
    while (i < text.size() && !(text[i] >= '0' && text[i] <= '9')) ++i;
    if (i >= text.size()) break;
    int v = 0, digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      if (digits < 5) v = v * 10 + (text[i] - '0');
      ++i;
      ++digits;
    }
    parts[count++] = v;
  }
  if (count != 3) return Date{};
  int year = parts[0] < 100 ? parts[0] + 1900 : parts[0];
  if (!ValidDate(year, parts[1], parts[2])) return Date{};
  return Date{JulianDay(year, parts[1], parts[2])};
}

}  // namespace velk::engine::expr
