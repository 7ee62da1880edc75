#include "generation/literals.h"

#include <stdexcept>

#include "engine/command/scanner.h"

namespace velk::generation {

std::optional<std::string> QuotedPath(std::string_view path) {
  return engine::command::QuotedName(path);
}

std::string CommandPath(std::string_view path) {
  std::optional<std::string> q = QuotedPath(path);
  if (!q)
    throw std::runtime_error("The path " + std::string(path) + " cannot be written in a command.");
  return *q;
}

std::optional<std::string> QuotedText(std::string_view value) {
  // The expression language's string delimiters are those of quoted names.
  return engine::command::QuotedName(value);
}

}  // namespace velk::generation
