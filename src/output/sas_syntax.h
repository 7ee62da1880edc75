#pragma once
// Pieces of the program text the three files for the statistics package (.LAY, .LAB, .COD) are
// made of, written so that the package reads them as meant: comments that close, strings whose
// quotes are doubled, format names the package accepts (docs/formats/outputs.md, "Program text").

#include <string>
#include <string_view>

#include "frame/line_file.h"
#include "output/result_columns.h"

namespace velk::output {

using frame::LineFile;

// The seven comment lines that open each of the three files: title line `title` (e.g. "/*
// Labels/Les étiquettes:" followed by blanks and "*/", 72 characters), the file path `path` padded
// or cut to 66 characters and the date.
void WriteCommentBox(LineFile& out, std::string_view title, std::string_view path,
                     std::string_view date);

// Text safe inside a comment: every "*/" becomes "* /".
std::string CommentText(std::string_view text);

// A double-quoted string literal of `text`, every double quote inside doubled. When `max` is given,
// characters are dropped from the end of `text` until the literal is at most `max` long.
std::string Quoted(std::string_view text, size_t max = std::string::npos);

// The name of a variable's value format: the variable's name followed by "f", so that it never
// ends in a digit and never equals a format of the package's own; "$" before it for a variable
// the layout reads as character data.
std::string FormatName(std::string_view variable, bool character);

// Whether the record layout reads a variable of this type word (v_typee) as character data:
// Character, Date and Text (stored as text), compared without regard to case.
bool ReadsAsCharacter(std::string_view type_word);

// The informat of a result column of the given width and decimals for a variable of this type word:
// "$Char"w"." for data read as character, w"."d for Decimal, w"." otherwise.
std::string Informat(std::string_view type_word, int width, int decimals);

// The error line of .LAY, .LAB and .DIC: "/*** ERROR: Invalid variable " name ".  Process
// stopped.", closed by " */" when `closed` (the program-text files).
std::string ErrorLine(std::string_view name, bool closed);

// A column of .LAY or .LAB that names no variable: E00005 with the column's name, then the error
// line.
void FailedColumn(frame::Program& p, LineFile& out, const ResultColumn& col);

}  // namespace velk::output
