#pragma once
// Fixtures for tests of the frame and of the subsystems built on it: a program directory compiled
// from the shipped catalogue sources by the catalogue compiler (once per test process, copied for
// each test), whose settings, survey tables, units, code sets, variables and weights are then
// replaced by the small set below and whose translations, operator words, instruction texts and
// themes are emptied; and a synthetic data directory with YEARyyyy folders.

#include <string>
#include <vector>

#include "engine/fs/fs.h"

namespace velk::frame::testing {

struct SurveyTable {
  std::string name;
  bool islong = true;
};

// The survey tables the fixture catalogue lists, in tbltable order.
std::vector<SurveyTable> DefaultSurveyTables();

struct ProgramDirOptions {
  std::string datadir{};       // tblsyscf.cdatadir (UTF-8), ending in the separator
  std::string language = "E";  // tblsyscf.cchosenlang
  std::vector<SurveyTable> tables = DefaultSurveyTables();
  // Variables of tblvarbi: name, chosen, sort key.
  struct Variable {
    std::string name;
    bool chosen = false;
    bool orderby = false;
  };
  std::vector<Variable> variables = {{"age26"}, {"personid"}, {"sex26"}};
};
void MakeProgramDir(const engine::fs::Path& dir, const ProgramDirOptions& options = {});

struct DataDirOptions {
  std::vector<int> years{};
  std::vector<SurveyTable> tables = DefaultSurveyTables();
  // Tables left out: "name" (everywhere) or "name@yyyy" (in one year folder).
  std::vector<std::string> drop{};
  bool year_folders = true;
  // Extra entries beside the folders whose names begin with YEAR (files).
  std::vector<std::string> year_files{};
};
void MakeDataDir(const engine::fs::Path& dir, const DataDirOptions& options);

// Years from..to inclusive.
std::vector<int> Years(int from, int to);

// The tblsyscf fields of a program directory, read without the program (UTF-8 cdatadir).
std::string StoredDataDir(const engine::fs::Path& programdir);
std::string StoredLanguage(const engine::fs::Path& programdir);

}  // namespace velk::frame::testing
