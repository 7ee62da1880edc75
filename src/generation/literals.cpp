#include "generation/literals.h"

namespace velk::generation {

std::optional<std::string> QuotedPath(std::string_view path) {
  for (char q : {'\'', '"'}) {
    if (path.find(q) == std::string_view::npos) return q + std::string(path) + q;
  }
  return std::nullopt;
}

std::optional<std::string> QuotedText(std::string_view value) {
  for (char q : {'\'', '"'}) {
    if (value.find(q) == std::string_view::npos) return q + std::string(value) + q;
  }
  if (value.find(']') == std::string_view::npos) return "[" + std::string(value) + "]";
  return std::nullopt;
}

}  // namespace velk::generation
