/*
 * Trims, compares and converts program texts; only the space character counts as blank, so tabs
 * and line ends stay.
 */
#include "frame/text.h"

#include "engine/value/cp1252.h"

namespace velk::frame {

std::string RTrim(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return std::string(s.substr(0, n));
}

std::string AllTrim(std::string_view s) {
  size_t b = 0;
  while (b < s.size() && s[b] == ' ') ++b;
  // For all blanks b equals s.size(), which substr accepts, giving an empty text.
  return RTrim(s.substr(b));
}

bool IsBlank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

bool SameNoCase(std::string_view a, std::string_view b) {
  return engine::fs::EqualsNoCase(RTrim(a), RTrim(b));
}

engine::fs::Path ToPath(std::string_view text) { return engine::fs::FromText(text); }

std::optional<std::string> PathText(const engine::fs::Path& path) {
  return engine::fs::ToText(path);
}

std::string WithSeparator(std::string_view dir) {
  std::string d(RTrim(dir));
  // A separator added to an empty text would name the root.
  if (d.empty()) return d;
  while (d.size() > 1 && (d.back() == '/' || d.back() == '\\')) d.pop_back();
  // The loop keeps one character, so "//" ends as "/" and gains nothing, while "data\/" becomes
  // "data/".
  if (d != "/") d += kSep;
  return d;
}

}  // namespace velk::frame
