#include "generation/literals.h"

#include "engine/command/scanner.h"

namespace velk::generation {

std::optional<std::string> QuotedPath(std::string_view path) {
  return engine::command::QuotedName(path);
}

std::optional<std::string> QuotedText(std::string_view value) {
  // The expression language's string delimiters are those of quoted names.
  return engine::command::QuotedName(value);
}

}  // namespace velk::generation
