/*
 * Checks the texts the builders produce, without running any of them. Small helpers make table
 * links, variables and directories, from which the tests put together queries for the person unit
 * and the job unit, by years and by panel. Whole runs are compared with stored listings; the
 * smaller tests pin single rules, such as the weight of a query without variables, the qualified
 * key name and the blanks between pieces. The last test covers how a panel choice is read into a
 * condition.
 */
#include "generation/long_commands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "generation/testing/golden.h"

namespace velk::generation {
namespace {

// The keys are copied pairwise into the link's fixed slots, so parent_keys must be at least as
// long as child. Slots that are not filled stay empty.
TableLink Link(const char* name, bool islong, const char* parent, std::vector<std::string> child,
               std::vector<std::string> parent_keys, const char* uniqueid) {
  TableLink l{.tablename = name,
              .stored = name,
              .islong = islong,
              .parent = parent,
              .chldkey = {},
              .parkey = {},
              .uniqueid = uniqueid,
              .e_num = 0};
  for (size_t k = 0; k < child.size(); ++k) {
    l.chldkey[k] = child[k];
    l.parkey[k] = parent_keys[k];
  }
  return l;
}

// loadcntl has no parent and so joins the unit sample; person is the one table without a file per
// year. jobsect alone has an identifier, which adds jobid to its join when it is the unit.
TableLinks Links() {
  return {Link("loadcntl", true, "", {"personid"}, {"personid"}, ""),
          Link("dec31m", true, "loadcntl", {"personid"}, {"personid"}, ""),
          Link("labrsumm", true, "loadcntl", {"personid"}, {"personid"}, ""),
          Link("jobsect", true, "loadcntl", {"personid"}, {"personid"}, "jobid"),
          Link("person", false, "loadcntl", {"personid"}, {"personid"}, "")};
}

ChosenVariable Var(const char* name, const char* type, const char* length, const char* table,
                   const char* na) {
  return {.name = name, .type = type, .length = length, .table = table, .not_applicable = na};
}

LongInputs Inputs() {
  return {.datadir = "/data/",
          .tempdir = "/velk/queries/temp/",
          .querydir = "/q/",
          .database = "/velk/queries/queries.dbc",
          .where = {},
          .order_by = {}};
}

// The relation key is no command, so it is added as a last line to bring it under the comparison
// too.
std::string Listing(const LongCommands& c) {
  std::string s;
  for (const Command* command : c.Listed()) s += command->Text() + "\n";
  s += "-- relation key: " + c.key_expression + "\n";
  return s;
}

using testing::ExpectGolden;

TEST(LongCommands, GoldenListings) {
  // The person unit with a labour variable: the main job hangs jobsect from labrsumm.
  LongQuery person;
  person.query = {.control = "loadcntl",
                  .main_job = true,
                  .weight = "ilgwt26",
                  .variables = {Var("sex21", "Character", "1", "person", "9"),
                                Var("mnjob28", "Numeric", "2", "labrsumm", "99"),
                                Var("hrwge29", "Decimal", "7.2", "jobsect", "9999.99")},
                  .tables = Links()};
  // Has to run before the commands are built, as the join conditions read the parent from these
  // links.
  modifyrelationshiptable(person.query.tables);
  // Oldest first, as BuildLongCommands expects; 1999 becomes the year that creates the rows.
  person.years = {"1998", "1999"};
  person.keys = {{"personid", "C(8) "}};
  // Formats, by_year and variables go together by position: sex21 gets one column, the other two
  // get one for 1998 and one for 1999.
  person.formats = {"C(1) ", "N(2) ", "N(7,2) "};
  person.by_year = {false, true, true};
  // Brings in the final SELECT, whose WHERE names a column with its year, hrwge29_1999. With this
  // weight the person sample also joins person on panel "02", from (1999 - 1993) / 3.
  person.restricted = true;
  person.name = "q";
  LongInputs in = Inputs();
  in.where = {" WHERE hrwge29_1999 > 15"};
  ExpectGolden("long_person_main_job.sql", Listing(BuildLongCommands(person, in)));

  // The job unit: its sample is the union of every year's jobs of the sampled persons.
  LongQuery jobs;
  // The Numeric type of jobid makes the relation key personid + STR(jobid). This weight leaves the
  // join to person out.
  jobs.query = {.control = "jobsect",
                .weight = "ilwcp26",
                .variables = {Var("indus29", "Character", "2", "jobsect", "99")},
                .tables = Links(),
                .types = {{"personid", "Character"}, {"jobid", "Numeric"}}};
  jobs.parent = "loadcntl";
  jobs.control_islong = true;
  jobs.years = {"1999", "2000"};
  jobs.keys = {{"personid", "C(8) "}, {"jobid", "N(2) "}};
  jobs.formats = {"C(2) "};
  jobs.by_year = {true};
  // Takes the wider range of resp99, "01" to "07", where the person query above takes "01" alone.
  jobs.out_of_scope = true;
  jobs.name = "q";
  ExpectGolden("long_jobs.sql", Listing(BuildLongCommands(jobs, Inputs())));

  // By panel, the same two queries: the universe from person, a weight column per year from
  // dec31m, the person unit carried through loadcntl of every year.
  person.panel = true;
  // The unit sample now reads loadcntl once per year, under the aliases loadcntl1998 and
  // loadcntl1999.
  person.control_islong = true;
  person.panel_condition = "(panel21=\"02\" OR panel21=\"03\")";
  person.query.weight = "ilwcp26";
  person.weight_format = "N(10,4) ";
  ExpectGolden("panel_person_main_job.sql", Listing(BuildLongCommands(person, in)));
  jobs.panel = true;
  jobs.panel_condition = "panel21=\"03\"";
  jobs.weight_format = "N(10,4) ";
  ExpectGolden("panel_jobs.sql", Listing(BuildLongCommands(jobs, Inputs())));
}

// A panel query left with no variable (its only ones were keys) still weighs every year.
TEST(LongCommands, PanelWithoutVariablesStillTakesEveryYearsWeight) {
  // No formats or by_year are set, which matches the empty list of variables.
  LongQuery q;
  q.query = {.control = "jobsect", .weight = "ilgwt26", .tables = Links()};
  q.parent = "loadcntl";
  q.control_islong = true;
  q.years = {"1999", "2000"};
  q.keys = {{"personid", "C(8) "}, {"jobid", "N(2) "}};
  q.panel = true;
  q.panel_condition = "panel21=\"03\"";
  q.weight_format = "N(10,4) ";
  const YearFill y = BuildYearFill(q, "1999", false, Inputs());
  // LongGroups adds this group itself; without it no SELECT would read dec31m and the year's
  // weight column would have no source.
  ASSERT_EQ(y.groups.size(), 1u);
  EXPECT_EQ(y.groups[0].tables.size(), 2u);  // dec31m, jobsect
  ASSERT_TRUE(y.fill.has_value());
  // The earlier year writes its weight column alone: there is no variable to follow and the keys
  // are already in the rows.
  EXPECT_EQ(y.fill->Text(), "REPLACE ALL ailgwt26_1999 WITH  X1A51999.ailgwt26");
  // The weight leads the not-applicable columns with code 0, so a null becomes 0.
  EXPECT_EQ(NotApplicableReplace(y.not_applicable), "REPLACE ailgwt26 WITH NVL(ailgwt26, 0) ALL");
}

// The job's identifier chosen with an employer variable: both tables hold a jobid, so the group
// names the variable with its table, by years and by panel (a bare name is refused as ambiguous).
TEST(LongCommands, AKeyAnotherTableOfTheGroupHoldsIsNamedWithItsTable) {
  for (const bool panel : {false, true}) {
    LongQuery q;
    q.query = {.control = "loadcntl",
               .main_job = true,
               .weight = "ilgwt26",
               .variables = {Var("jobid", "Numeric", "2", "jobsect", "99"),
                             Var("firmsz33", "Character", "1", "employer", "9")},
               .tables = Links()};
    // employer hangs from jobsect by both keys, which makes jobid a key of a second table in the
    // group.
    q.query.tables.push_back(
        Link("employer", true, "jobsect", {"personid", "jobid"}, {"personid", "jobid"}, ""));
    modifyrelationshiptable(q.query.tables);
    q.years = {"1999"};
    q.keys = {{"personid", "C(8) "}};
    q.formats = {"N(2) ", "C(1) "};
    q.by_year = {true, true};
    q.name = "q";
    q.panel = panel;
    q.control_islong = panel;
    const YearFill y = BuildYearFill(q, "1999", true, Inputs());
    // Four base tables and employer make five, within the limit of nine, so both variables land in
    // one group and the two jobid columns meet.
    ASSERT_EQ(y.groups.size(), 1u);
    const std::string text = y.groups[0].select.Text();
    // The leading comma stands after the weight, which is written differently by years and by
    // panel, so one expected text serves both. firmsz33 stays bare because no other table here has
    // it as a key.
    EXPECT_NE(text.find(",jobsect.jobid,firmsz33 FROM"), std::string::npos) << text;
  }
}

// A command string that holds a single blank counts as empty and loses it: the piece after the
// panel sample's last SELECT brings its own blank.
TEST(LongCommands, EveryPieceOfTheUnitSampleBringsItsOwnBlank) {
  for (const bool panel : {false, true}) {
    LongQuery q;
    q.query = {.control = "jobsect", .weight = "ilgwt26", .tables = Links()};
    q.parent = "loadcntl";
    q.control_islong = true;
    q.years = {"1999", "2000"};
    q.keys = {{"personid", "C(8) "}, {"jobid", "N(2) "}};
    q.panel = panel;
    q.panel_condition = "panel21=\"03\"";
    q.weight_format = "N(10,4) ";
    q.name = "q";
    const LongCommands c = BuildLongCommands(q, Inputs());
    ASSERT_TRUE(c.unit_sample.has_value());
    // Two years give two SELECT pieces and the INTO piece. front() needs a piece that is not
    // empty.
    for (const std::string& piece : c.unit_sample->pieces) EXPECT_EQ(piece.front(), ' ') << piece;
  }
}

// Takes one number of one or two digits, or two joined by a plus, with blanks around the text
// ignored. Numbers are padded to two digits, and two of them come in parentheses so that the
// condition can follow an AND. Zero, three digits, a missing number or any other character is
// refused, since the text ends up inside a quoted comparison.
TEST(LongCommands, PanelConditionTakesPanelNumbersOnly) {
  const struct {
    const char* part;
    const char* condition;  // nullptr: refused
  } cases[] = {
      {"3", "panel21=\"03\""},
      {" 3 ", "panel21=\"03\""},
      {"12", "panel21=\"12\""},
      {"2+3 ", "(panel21=\"02\" OR panel21=\"03\")"},
      {"11+12", "(panel21=\"11\" OR panel21=\"12\")"},
      {"", nullptr},
      {"0", nullptr},
      {"123", nullptr},
      {"2+", nullptr},
      {"+3", nullptr},
      {"2+3+4", nullptr},
      {"3\" OR \"1", nullptr},
      {"3x", nullptr},
  };
  for (const auto& c : cases) {
    const std::optional<std::string> got = PanelCondition(c.part);
    if (c.condition == nullptr) {
      EXPECT_FALSE(got.has_value()) << c.part;
    } else {
      // The substitute text makes a wrongly refused part fail as a plain mismatch that shows its
      // input.
      EXPECT_EQ(got.value_or("(none)"), c.condition) << c.part;
    }
  }
}

}  // namespace
}  // namespace velk::generation
