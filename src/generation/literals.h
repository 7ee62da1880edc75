#pragma once
// Literals of generated command text. Paths and outside values enter a command only through these:
// each is written whole between delimiters it does not contain, so no blank, quote or punctuation
// inside it can end it early or change what the command does.

#include <optional>
#include <string>
#include <string_view>

namespace velk::generation {

// A path as a quoted name of a command: '...', "..." or [...], the first delimiter the path does
// not contain (the interpreter's rule, engine::command::QuotedName; none has an escape). nullopt
// when the path holds `'`, `"` and `]`.
std::optional<std::string> QuotedPath(std::string_view path);

// QuotedPath for a path the run has already checked (RunPathsQuotable): one that cannot be
// quoted raises std::runtime_error naming it.
std::string CommandPath(std::string_view path);

// A text value as a string literal of an expression, delimited as QuotedPath delimits a path.
std::optional<std::string> QuotedText(std::string_view value);

}  // namespace velk::generation
