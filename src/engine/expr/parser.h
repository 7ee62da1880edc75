#pragma once
// Text to tree. Keywords, names and function names are case-insensitive. Syntax errors raise
// Error(kSyntaxError) and a call with a wrong number of arguments Error(kInvalidArgument), each
// with the offset of the token at fault in the text passed in and a message naming it.
//
// Precedence, loosest first: OR; AND; NOT; comparisons = == <> # != < > <= >= $; + -; * / %;
// unary - +; ^ **. Binary operators group to the left.

#include <cstddef>
#include <memory>
#include <string_view>

#include "engine/expr/ast.h"

namespace velk::engine::expr {

// Parses the whole text (blanks around it allowed) as one expression.
std::unique_ptr<Node> Parse(std::string_view text);

// Parses the longest expression that starts at offset `pos` of a larger text (a command), stopping
// before the first token that cannot continue it: a comma, a closing bracket that it did not open,
// a name or keyword where an operator would have to stand (`loadcntl.year99 year`, `x = 1 ORDER
// BY`). On return `pos` is the offset just after the expression's last token. Offsets in the tree
// and in errors are offsets of `text`.
std::unique_ptr<Node> ParsePrefix(std::string_view text, size_t& pos);

}  // namespace velk::engine::expr
