#pragma once
// The layout the blocks of the univariate statistics report share: the texts of both languages,
// the identification and heading lines, the detail line with its number pictures, the splitting
// of long labels and the separator. Every function returns texts for the report's line writer
// (width 96), which breaks a longer text; a blank line is a text of one blank. Texts are
// Windows-1252 bytes.
//
// A number wider than its picture is written whole: its field grows to the left of where it would
// end, pushing the rest of the line to the right, rather than being cut or starred.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output/exact.h"

namespace velk::output {

enum class Language { kEnglish, kFrench };
// "E" is English; any other language code is French.
Language LanguageOf(std::string_view gclanguage);

// The text in the language: `en` as it is, `fr` written in UTF-8 here and given in Windows-1252.
std::string InLanguage(Language l, std::string_view en, std::string_view fr);

inline constexpr int kReportWidth = 96;
inline const std::string kBlankLine = " ";
std::string Separator();  // 95 "="

// `text` right-aligned in `width` characters; a longer text whole.
std::string RightAligned(std::string_view text, size_t width);
// The picture 999,999,999 in 11 characters (zero is "0").
std::string FrequencyField(int64_t n);
// The sum rounded to a whole number, picture 9,999,999,999 in 13 characters.
std::string EstimateField(const Exact& sum);
// 100 * part / whole rounded to one decimal, picture 999.9 in 5 characters; blank when the whole
// is 0.
std::string PercentField(const Exact& part, const Exact& whole);

// The two identification lines of a block.
struct Identification {
  std::string column;     // the result column's name, lower case
  std::string long_name;  // the variable's long name in the report's language
  std::string type_word;  // its type word in the report's language
  std::string type_detail;
  std::string refyear;
  std::string weight;  // the weight's name
};
std::vector<std::string> IdentificationLines(Language l, const Identification& id);
// A blank line and the two column heading lines.
std::vector<std::string> HeadingLines(Language l);

// The label cut into pieces of at most 50 characters (at most 10), each ending after its last
// comma or blank where the label goes on; an empty label is one empty piece.
std::vector<std::string> LabelPieces(std::string_view label);

// One row of a table: the detail line and the continuation lines of its label.
void AppendRow(std::vector<std::string>& out, std::string_view label, int64_t frequency,
               const Exact& estimate, const Exact& total);

// The separator and a blank line that close a block.
void AppendEnd(std::vector<std::string>& out);

}  // namespace velk::output
