#include "generation/literals.h"

#include <stdexcept>

namespace velk::generation {

std::optional<std::string> QuotedPath(std::string_view path) {
  for (char q : {'\'', '"'}) {
    if (path.find(q) == std::string_view::npos) return q + std::string(path) + q;
  }
  return std::nullopt;
}

std::string CommandPath(std::string_view path) {
  std::optional<std::string> q = QuotedPath(path);
  if (!q)
    throw std::runtime_error("The path " + std::string(path) + " cannot be written in a command.");
  return *q;
}

std::optional<std::string> QuotedText(std::string_view value) {
  for (char q : {'\'', '"'}) {
    if (value.find(q) == std::string_view::npos) return q + std::string(value) + q;
  }
  if (value.find(']') == std::string_view::npos) return "[" + std::string(value) + "]";
  return std::nullopt;
}

}  // namespace velk::generation
