#pragma once
// Literals of generated command text. Paths and outside values enter a command only through these:
// each is written whole between delimiters it does not contain, so no blank, quote or punctuation
// inside it can end it early or change what the command does.

#include <optional>
#include <string>
#include <string_view>

namespace velk::generation {

// A path as a quoted name of a command ('...' or, when the path holds an apostrophe, "..."); the
// command reader takes nothing else as a quoted name. nullopt when the path holds both quotes.
std::optional<std::string> QuotedPath(std::string_view path);

// QuotedPath for a path the run has already checked (RunPathsQuotable): one that cannot be
// quoted raises std::runtime_error naming it.
std::string CommandPath(std::string_view path);

// A text value as a string literal of an expression: '...', "..." or [...], the first delimiter the
// value does not contain. nullopt when it holds all three.
std::optional<std::string> QuotedText(std::string_view value);

}  // namespace velk::generation
