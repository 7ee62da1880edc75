#pragma once
// Writes a synthetic data directory consistent with a catalogue: the year-independent tables in
// the directory itself, one `YEARyyyy` folder per year holding every year-dependent table of
// `tbltable`. Every value lies within its variable's type, width, range and code set (reserved
// codes in small proportion); keys and links hold (catalogue/README.md §8): every child key is
// present in its parent, the family keys are the concatenations of the household and family
// numbers, one major income earner per family and household, the main job names one of the
// person's jobs or 96, weights are positive except on non-respondents and where they do not apply.
//
// Same model and options give the same bytes. Records are streamed, one buffered file per table
// and year, so that the full survey size runs in reasonable time.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/mkdemo/model.h"

namespace velk::tools::demo {

struct Drop {
  std::string table;
  int year = 0;  // 0: every year (or the one file of a year-independent table)
};

struct GenerateOptions {
  std::filesystem::path out;
  uint64_t seed = 1;
  int persons = 2000;
  int first_year = 1990;
  int last_year = 2004;
  std::vector<Drop> drops{};
  int incomplete_year = 0;  // drops the last year-dependent table of tbltable from that year
  bool no_year_folders = false;
};

struct GenerateSummary {
  int persons = 0;
  int years = 0;
  int files = 0;
  uint64_t records = 0;
};

// Throws ModelError for options the catalogue cannot satisfy (an unknown table to drop, a year
// outside the data, more panels than panel codes) and for an output directory that holds other
// things than a data directory. Files of the survey tables already in `out` are replaced.
GenerateSummary GenerateDemo(const Model& model, const GenerateOptions& options);

}  // namespace velk::tools::demo
