#include "generation/literals.h"

namespace velk::generation {

std::optional<std::string> QuotedPath(std::string_view path) { return QuotedText(path); }

std::optional<std::string> QuotedText(std::string_view value) {
  for (char q : {'\'', '"'}) {
    if (value.find(q) == std::string_view::npos) return q + std::string(value) + q;
  }
  if (value.find(']') == std::string_view::npos) return "[" + std::string(value) + "]";
  return std::nullopt;
}

bool Quotable(std::string_view text) { return QuotedText(text).has_value(); }

}  // namespace velk::generation
