#pragma once
// The frame of one section of the univariate statistics report: the title lines, the
// restrictions, the counts, and the notes that stand in for the blocks. Pure texts for the
// report's line writer (width 96), Windows-1252 bytes.

#include <string>
#include <vector>

#include "output/exact.h"
#include "output/statistics_layout.h"

namespace velk::output {

struct Restriction {
  std::string and_or;  // CAndOr as stored (blanks on the first row)
  std::string line;    // cwhereline
};

struct SectionTitle {
  Language language = Language::kEnglish;
  std::string query;  // the query's name
  std::string today;  // yyyy/mm/dd
  std::string unit;   // the unit of analysis in the report's language
  bool longitudinal = false;
  std::string years;  // the years text
  std::vector<Restriction> restrictions;
};

// The printing note, the titles and, when there are any, the restrictions.
std::vector<std::string> TitleLines(const SectionTitle& t);

// The lines that end a section whose rows are none.
std::vector<std::string> NoDataLines(Language l);

// The number of records and the sum of their weights; in a longitudinal query the note on the
// year whose weight is used.
std::vector<std::string> CountLines(Language l, int64_t records, const Exact& weight_sum,
                                    bool longitudinal, const std::string& year);

// The note of a section in which no chosen variable was reported on.
std::vector<std::string> IdentifiersNote(Language l);

}  // namespace velk::output
