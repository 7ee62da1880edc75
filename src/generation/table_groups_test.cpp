/*
 * Runs FormGroups over small hand-made queries and compares each group's table list and variable
 * indexes with the expected ones, order included. Query builds the input from name and table
 * pairs, a GroupCase holds that input with its expected groups, and one test loops over the cases.
 * Because the vectors are compared whole, a change in the order of the fixed tables fails a case
 * just as a wrong split does.
 */
#include "generation/table_groups.h"

#include <gtest/gtest.h>

namespace velk::generation {
namespace {

CrossSectionQuery Query(std::string control, bool main_job,
                        std::vector<std::pair<std::string, std::string>> vars) {
  CrossSectionQuery q;
  q.control = std::move(control);
  q.main_job = main_job;
  for (auto& [name, table] : vars) {
    // Only name and table vary; the other fields are the same for every variable, so no case can
    // depend on them.
    q.variables.push_back(ChosenVariable{
        .name = name, .type = "Character", .length = "1", .table = table, .not_applicable = "9"});
  }
  return q;
}

// tables[k] and members[k] describe the same group, so both need equal length: the loop checks the
// size of tables alone before it indexes members.
struct GroupCase {
  const char* name;
  const char* control;
  bool main_job;
  std::vector<std::pair<std::string, std::string>> vars;
  std::vector<std::vector<std::string>> tables;  // per group
  std::vector<std::vector<size_t>> members;      // per group
};

TEST(TableGroups, SplitAtTenTablesInDisplayOrder) {
  const std::vector<std::string> eight = {"t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8"};
  std::vector<std::pair<std::string, std::string>> eight_vars, nine_vars;
  for (size_t i = 0; i < eight.size(); ++i)
    eight_vars.push_back({"v" + std::to_string(i), eight[i]});
  nine_vars = eight_vars;
  // Putting x at index 3 moves v3 to v7 on to indexes 4 to 8. That is why v7, the variable of t8,
  // is the 8 in the second group, and late and again are 9 and 10.
  nine_vars.insert(nine_vars.begin() + 3, {"x", "t9"});
  nine_vars.push_back({"late", "dec31m"});
  nine_vars.push_back({"again", "t9"});
  const GroupCase cases[] = {
      {"eight further tables fit one group",
       "loadcntl",
       false,
       eight_vars,
       {{"loadcntl", "dec31m", "t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8"}},
       {{0, 1, 2, 3, 4, 5, 6, 7}}},
      // t9 comes in fourth, so t8's variable finds no room and waits; the later variables of
      // dec31m and t9 still join group 1, whose tables are listed.
      {"a ninth table waits for a second group",
       "loadcntl",
       false,
       nine_vars,
       {{"loadcntl", "dec31m", "t1", "t2", "t3", "t9", "t4", "t5", "t6", "t7"},
        {"loadcntl", "dec31m", "t8"}},
       {{0, 1, 2, 3, 4, 5, 6, 7, 9, 10}, {8}}},
      {"household fixed tables, main job",
       "dec31hh",
       true,
       {{"a", "dec31m"}, {"b", "jobsect"}},
       {{"loadcntl", "dec31m", "labrsumm", "jobsect", "dec31hh"}},
       {{0, 1}}},
      {"family without main job joins its table only for its variables",
       "dec31fam",
       false,
       {{"a", "dec31m"}},
       {{"loadcntl", "dec31m"}},
       {{0}}},
      {"job absence",
       "abscsect",
       false,
       {{"a", "abscsect"}, {"b", "employer"}},
       {{"loadcntl", "dec31m", "jobsect", "abscsect", "employer"}},
       {{0, 1}}},
      {"no variable, no group", "loadcntl", false, {}, {}, {}},
  };
  for (const GroupCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TableGroup> g = FormGroups(Query(c.control, c.main_job, c.vars));
    ASSERT_EQ(g.size(), c.tables.size());
    for (size_t k = 0; k < g.size(); ++k) {
      EXPECT_EQ(g[k].tables, c.tables[k]);
      EXPECT_EQ(g[k].variables, c.members[k]);
    }
  }
}

}  // namespace
}  // namespace velk::generation
