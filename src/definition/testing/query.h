#pragma once
// A query set up for the tests of the selection rules, the default weight and the dialogs: a
// started demo program with its type of analysis and unit of analysis chosen, and short ways to
// choose variables and years and to add restrictions and sort keys.

#include <string>
#include <vector>

#include "definition/testing/demo.h"

namespace velk::definition::testing {

struct Query {
  // `type` as opgTypeAnal's values, `unit` a tblanaly cunitanno offered for that type.
  explicit Query(int type, const char* unit = "01", DemoOptions options = {});

  // Choose (or unchoose) variables and years by name, without running the screens' handlers.
  void Variables(const std::vector<std::string>& names, bool on = true);
  void Years(const std::vector<std::string>& years, bool on = true);
  // A live (or deleted) restriction line with `brackets` opening brackets counted in nnolbrack.
  void Restriction(const std::string& line, int brackets = 0, bool deleted = false);
  void SortKey(const std::string& name, const std::string& year = {});
  // Appends `n` chosen variables of the source table `r_entity` to the dictionary (names x1,
  // x2...).
  void AddChosenVariables(int n, const std::string& r_entity);

  DemoProgram d;
};

}  // namespace velk::definition::testing
