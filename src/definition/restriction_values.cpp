/*
 * Judges a restriction value by the type word and by its characters alone; no table or global is
 * read.
 */
#include "definition/restriction_values.h"

#include <algorithm>

namespace velk::definition {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// True for an empty text too, so callers check the length themselves.
bool AllDigits(std::string_view s) { return std::all_of(s.begin(), s.end(), IsDigit); }

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

bool RunnableRestrictionValue(std::string_view type, std::string_view value) {
  type = TrimRight(type);
  if (value.empty() || value.find(' ') != std::string_view::npos) return false;
  if (type == "Numeric" || type == "Decimal") {
    const size_t point = value.find('.');
    const std::string_view whole = value.substr(0, point);
    // A second point stays in the fraction and fails there: "1.2.3" splits into "1" and "2.3".
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : value.substr(point + 1);
    return AllDigits(whole) && AllDigits(fraction) && !(whole.empty() && fraction.empty());
  }
  if (type == "Date") return value.size() == 8 && AllDigits(value);
  return type == "Character" || type == "Text";
}

}  // namespace velk::definition
