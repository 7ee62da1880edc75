#pragma once
// The field layout of the scan benchmark's table: 60 fields in the mix of a survey year table
// (identifiers and many small coded numbers, some amounts and weights with decimals, a few texts,
// logicals and dates), 388 bytes a record.

#include <cstdio>
#include <string>
#include <vector>

#include "engine/dbf/table.h"

namespace velk::bench {

inline std::string NumberedName(const char* prefix, int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%s%d", prefix, n);
  return buf;
}

inline std::vector<engine::dbf::FieldSpec> SurveyLayout() {
  using engine::dbf::FieldSpec;
  std::vector<FieldSpec> f = {
      {.name = "PERSID", .type = 'N', .width = 10}, {.name = "HHID", .type = 'N', .width = 8},
      {.name = "PERSNO", .type = 'N', .width = 2},  {.name = "YEAR", .type = 'N', .width = 4},
      {.name = "REGION", .type = 'C', .width = 2},  {.name = "MUNIC", .type = 'C', .width = 5},
  };
  // Coded answers: one to four digits, as most survey variables are.
  const int code_widths[] = {1, 2, 1, 3, 2, 1, 4, 2, 1, 2, 3, 1};
  for (int i = 0; i < 30; ++i) {
    f.push_back({.name = NumberedName("Q", 100 + i), .type = 'N', .width = code_widths[i % 12]});
  }
  // Amounts and weights.
  for (int i = 0; i < 8; ++i) {
    f.push_back({.name = NumberedName("AMT", i), .type = 'N', .width = 10, .decimals = 2});
  }
  f.push_back({.name = "WEIGHT", .type = 'N', .width = 12, .decimals = 6});
  f.push_back({.name = "LWEIGHT", .type = 'N', .width = 12, .decimals = 6});
  // Texts: occupation and industry codes, a name of a place, free-text answers.
  const int text_widths[] = {4, 6, 30, 20, 40, 60};
  for (int i = 0; i < 6; ++i) {
    f.push_back({.name = NumberedName("TXT", i), .type = 'C', .width = text_widths[i]});
  }
  for (int i = 0; i < 4; ++i) f.push_back({.name = NumberedName("FLAG", i), .type = 'L'});
  for (int i = 0; i < 4; ++i) f.push_back({.name = NumberedName("DATE", i), .type = 'D'});
  return f;
}

// The five fields the narrow scan decodes: an identifier, two codes, a weight and a text.
inline constexpr int kNarrowFields[5] = {0, 10, 31, 44, 48};

}  // namespace velk::bench
