/*
 * Splits a query's variables into groups that each join a limited number of tables. FixedTables
 * gives the tables every group starts with, and FormGroups adds the variables' own tables until
 * the limit is reached, opening further groups for the rest.
 */
#include "generation/table_groups.h"

#include <algorithm>

namespace velk::generation {

std::vector<std::string> FixedTables(std::string_view control, bool main_job) {
  std::vector<std::string> t = {"loadcntl", "dec31m"};
  auto add = [&t](std::initializer_list<const char*> names) {
    for (const char* n : names) t.emplace_back(n);
  };
  if (control == "loadcntl") {
    if (main_job) add({"labrsumm", "jobsect"});
  } else if (control == "jobsect") {
    add({"jobsect"});
  } else if (control == "abscsect") {
    add({"jobsect", "abscsect"});
  } else if (control == "dec31fam" || control == "dec31cf") {
    // The family keys are fields of dec31m: the family's own table joins only for its variables,
    // or with the main job.
    if (main_job) {
      add({"labrsumm", "jobsect"});
      t.emplace_back(control);
    }
  } else if (control == "dec31hh") {
    if (main_job) add({"labrsumm", "jobsect"});
    t.emplace_back(control);
  } else if (control == "joblsect" || control == "dec31rel" || control == "compsatn") {
    t.emplace_back(control);
  }
  // A control that no branch names gets loadcntl and dec31m alone.
  return t;
}

std::vector<TableGroup> FormGroups(const CrossSectionQuery& q) {
  std::vector<std::string> tables;
  for (const ChosenVariable& v : q.variables) tables.push_back(v.table);
  return FormGroups(FixedTables(q.control, q.main_job), tables, kMaxGroupTables);
}

// The limit must exceed the number of fixed tables, so that each pass takes at least the variable
// at first and the loop ends. With two fixed tables, a limit of 3 and variables from A, B, A, C,
// the groups hold variables 0 and 2, then 1, then 3.
std::vector<TableGroup> FormGroups(const std::vector<std::string>& fixed,
                                   const std::vector<std::string>& tables, size_t max_tables) {
  std::vector<TableGroup> groups;
  std::vector<bool> taken(tables.size(), false);
  for (size_t first = 0; first < tables.size();) {
    TableGroup g{.tables = fixed, .variables = {}};
    for (size_t i = first; i < tables.size(); ++i) {
      if (taken[i]) continue;
      const std::string& table = tables[i];
      bool listed = std::find(g.tables.begin(), g.tables.end(), table) != g.tables.end();
      if (!listed) {
        // A full group skips this variable but goes on, as later ones may belong to tables it
        // already lists.
        if (g.tables.size() >= max_tables) continue;
        g.tables.push_back(table);
      }
      g.variables.push_back(i);
      taken[i] = true;
    }
    groups.push_back(std::move(g));
    while (first < taken.size() && taken[first]) ++first;
  }
  return groups;
}

}  // namespace velk::generation
