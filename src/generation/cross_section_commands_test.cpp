/*
 * Checks the generated texts without running any command. Links, Inputs and Var build a query by
 * hand, and Listing flattens the result of BuildYearCommands so that whole years can be compared
 * with stored listings. The remaining tests call single builders to pin down what a listing shows
 * less clearly: where pieces are cut, how ambiguous keys and awkward paths are written, and what
 * happens with no variable or an unknown table.
 */
#include "generation/cross_section_commands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "generation/testing/golden.h"

namespace velk::generation {
namespace {

namespace sfs = std::filesystem;

// The shipped links of tbltable, tablename padded to its field width as the file stores it.
TableLinks Links() {
  struct Row {
    const char* name;
    bool islong;
    const char* parent;
    std::vector<std::string> child, parent_keys;
    const char* uniqueid;
    int e_num;
  };
  // The last number forms the year column, so 26 makes dec31m.year26. person is the one table here
  // that is not long, and so the one joined without year conditions.
  const Row rows[] = {
      {"loadcntl", true, "", {"personid"}, {"personid"}, "", 99},
      {"dec31m", true, "loadcntl", {"personid"}, {"personid"}, "", 26},
      {"labrsumm", true, "loadcntl", {"personid"}, {"personid"}, "", 28},
      {"jobsect", true, "loadcntl", {"personid"}, {"personid"}, "jobid", 29},
      {"abscsect", true, "jobsect", {"personid", "jobid"}, {"personid", "jobid"}, "abscid", 30},
      {"dec31fam", true, "dec31m", {"familyid"}, {"famid26"}, "", 23},
      {"dec31hh", true, "dec31m", {"hhldid"}, {"d31hh26"}, "", 25},
      {"incsumm", true, "loadcntl", {"personid"}, {"personid"}, "", 34},
      {"hlthstat", true, "loadcntl", {"personid"}, {"personid"}, "", 36},
      {"person", false, "loadcntl", {"personid"}, {"personid"}, "", 21},
      {"t", true, "loadcntl", {"personid"}, {"personid"}, "", 31},
  };
  TableLinks out;
  for (const Row& r : rows) {
    TableLink l{.tablename = r.name,
                .stored = r.name,
                .islong = r.islong,
                .parent = r.parent,
                .chldkey = {},
                .parkey = {},
                .uniqueid = r.uniqueid,
                .e_num = r.e_num};
    // Pads dec31m with two blanks, which is why the expected join below reads "dec31m   ON" with
    // three spaces. No name here is longer than 8, so none is cut.
    l.stored.resize(8, ' ');
    // child and parent_keys pair up by position and must have the same length in each row. Entries
    // past the last key stay empty.
    for (size_t k = 0; k < r.child.size(); ++k) {
      l.chldkey[k] = r.child[k];
      l.parkey[k] = r.parent_keys[k];
    }
    out.push_back(std::move(l));
  }
  return out;
}

// The directories end in a separator because the generator appends table names to them directly.
CommandInputs Inputs() {
  return CommandInputs{.datadir = "/data/",
                       .tempdir = "/velk/queries/temp/",
                       .result = "/velk/queries/q1.dbf",
                       .database = "/velk/queries/queries.dbc",
                       .where = {},
                       .order_by = {}};
}

// The arguments are all plain strings, so a swapped pair compiles; note that length comes before
// table.
ChosenVariable Var(const char* name, const char* type, const char* length, const char* table,
                   const char* na) {
  return ChosenVariable{
      .name = name, .type = type, .length = length, .table = table, .not_applicable = na};
}

std::string Listing(const YearCommands& y) {
  std::string s;
  for (const Command* c : y.Listed()) s += c->Text() + "\n";
  // The REPLACE is written last in the listing, although it runs between the joining and the final
  // SELECT.
  if (!y.not_applicable.empty())
    s += "-- not listed, on " + y.joined + ": " + NotApplicableReplace(y.not_applicable) + "\n";
  return s;
}

using testing::ExpectGolden;

TEST(CrossSectionCommands, GoldenListings) {
  struct Case {
    const char* fixture;
    CrossSectionQuery q;
    bool first_call;
    const char* where;
    const char* order_by;
  };
  TableLinks main_job = Links();
  // Works on its own copy of the links, which only the main-job case uses; the other cases take
  // unmodified ones.
  modifyrelationshiptable(main_job);
  std::vector<Case> cases;
  // A first call with restriction and sort order. It mixes the inner join of dec31m with LEFT
  // joins, and long tables with person, which has no year condition.
  cases.push_back({"person_1996.sql",
                   {.year = "1996",
                    .control = "loadcntl",
                    .weight = "icswt26",
                    .variables = {Var("age26", "Numeric", "3", "dec31m", "999"),
                                  Var("totin34", "Numeric", "8", "incsumm", "99999999"),
                                  Var("hlth36", "Character", "1", "hlthstat", "9"),
                                  Var("sex21", "Character", "1", "person", "9")},
                    .tables = Links()},
                   true,
                   " WHERE age26 > 30",
                   " ORDER BY totin34 DESC, age26 ASC"});
  // A later call: the final SELECT goes to a temporary table and an APPEND follows. The household
  // unit adds the '1' filter on dec31m, and groupby sorts the group table by hhldid.
  cases.push_back({"household_1997_later.sql",
                   {.year = "1997",
                    .control = "dec31hh",
                    .groupby = true,
                    .weight = "ihhwt26",
                    .variables = {Var("region26", "Character", "2", "dec31m", "99")},
                    .tables = Links()},
                   false,
                   "",
                   ""});
  // Covers the jobid column added after the weight, and codes of different types: 9999.99 stays
  // bare while '99' is quoted.
  cases.push_back({"person_main_job_1998.sql",
                   {.year = "1998",
                    .control = "loadcntl",
                    .main_job = true,
                    .weight = "ilbwt26",
                    .variables = {Var("lfsta28", "Character", "1", "labrsumm", "9"),
                                  Var("indus29", "Character", "2", "jobsect", "99"),
                                  Var("hrwge29", "Decimal", "7.2", "jobsect", "9999.99")},
                    .tables = main_job,
                    .jobid_not_applicable = "99"},
                   true,
                   "",
                   ""});
  // The household case above is a later call; this one takes a grouped unit through a first call,
  // sorted by familyid.
  cases.push_back(
      {"family_1996.sql",
       {.year = "1996",
        .control = "dec31fam",
        .groupby = true,
        .weight = "w",
        .variables = {Var("v1", "Character", "1", "t", "9"), Var("v2", "Character", "1", "t", "9")},
        .tables = Links()},
       true,
       "",
       ""});
  // jobid is chosen as a variable but is also a key of the unit, so it must appear once, as a key,
  // and get no replacement. jobsect is joined INNER here.
  cases.push_back({"job_absence_1996.sql",
                   {.year = "1996",
                    .control = "abscsect",
                    .weight = "icswt26",
                    .variables = {Var("jobid", "Numeric", "2", "jobsect", "99"),
                                  Var("age26", "Numeric", "3", "dec31m", "999")},
                    .tables = Links()},
                   true,
                   "",
                   ""});
  for (Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    CommandInputs in = Inputs();
    // An empty restriction leaves the list of pieces empty instead of adding a blank piece.
    if (*c.where != 0) in.where = {c.where};
    in.order_by = c.order_by;
    ExpectGolden(c.fixture, Listing(BuildYearCommands(c.q, c.first_call, in)));
  }
}

TEST(CrossSectionCommands, PiecesOfTheGroupSelect) {
  CrossSectionQuery q{.year = "1996",
                      .control = "loadcntl",
                      .weight = "icswt26",
                      .variables = {Var("age26", "Numeric", "3", "dec31m", "999")},
                      .tables = Links()};
  const std::vector<TableGroup> g = FormGroups(q);
  // The indexes below rely on the columns fitting one piece: keys and weight take 62 characters,
  // so age26 still joins them and ends the piece at 68. Piece 1 is then FROM, piece 2 the join and
  // piece 3 its year conditions.
  const Command c = GroupSelect(q, g[0], 1, Inputs());
  EXPECT_EQ(c.pieces[0], "SELECT loadcntl.year99 year,loadcntl.personid,icswt26 aicswt26,age26");
  EXPECT_EQ(c.pieces[3],
            " AND dec31m.year26 = loadcntl.year99 AND loadcntl.year99=1996 AND dec31m.year26 = "
            "1996");
  EXPECT_EQ(c.pieces[2],
            " INNER JOIN dec31m   ON dec31m.personid = loadcntl.personid and icswt26 > 0");
  // Later groups carry no weight column.
  EXPECT_EQ(GroupSelect(q, g[0], 2, Inputs()).pieces[0],
            "SELECT loadcntl.year99 year,loadcntl.personid,age26");
}

// A household query with the person's identifier and no labour variable: loadcntl and dec31m
// both hold personid, so the group names it with its table (a bare name is refused as ambiguous).
TEST(CrossSectionCommands, AKeyAnotherTableOfTheGroupHoldsIsNamedWithItsTable) {
  CrossSectionQuery q{.year = "1996",
                      .control = "dec31hh",
                      .groupby = true,
                      .weight = "ihhwt26",
                      .variables = {Var("personid", "Character", "8", "loadcntl", "99999999"),
                                    Var("region26", "Character", "2", "dec31m", "99")},
                      .tables = Links()};
  const std::vector<TableGroup> g = FormGroups(q);
  ASSERT_EQ(g.size(), 1u);
  // Compares the joined text because the list is cut here: loadcntl.personid brings the first
  // piece to 79 characters, and region26 opens the second.
  const std::string text = GroupSelect(q, g[0], 1, Inputs()).Text();
  EXPECT_EQ(text.rfind("SELECT (d31hh26) hhldid ,dec31hh.year25 year,ihhwt26 aihhwt26,"
                       "loadcntl.personid,region26 FROM",
                       0),
            0u)
      << text;
}

TEST(CrossSectionCommands, LongColumnListsAreCutIntoPiecesUnder80) {
  CrossSectionQuery q{
      .year = "1996", .control = "loadcntl", .weight = "icswt26", .tables = Links()};
  for (int i = 0; i < 30; ++i) {
    q.variables.push_back(Var(("var" + std::to_string(i)).c_str(), "Numeric", "2", "dec31m", "99"));
  }
  // The keys and weight take 47 characters, so var0 to var4 fill the first piece to 72. var5 to
  // var17 make a second of 73 and var18 to var29 a third of 72.
  const Command c = JoiningSelect(q, 1, Inputs());
  std::string columns;
  size_t k = 0;
  // Stops at the FROM piece, which leaves k as the number of column pieces.
  for (; c.pieces[k] != " FROM FORCE X1A5Z9J1"; ++k) {
    EXPECT_LT(c.pieces[k].size(), 80u);
    if (k > 0) {
      EXPECT_EQ(c.pieces[k][0], ',');
    }
    columns += c.pieces[k];
  }
  EXPECT_GT(k, 2u);
  EXPECT_EQ(columns.rfind("SELECT X1A5Z9J1.year,X1A5Z9J1.personid,aicswt26,var0,var1,", 0), 0u);
  EXPECT_NE(columns.find(",var29"), std::string::npos);
}

TEST(CrossSectionCommands, PathsAreQuotedWithADelimiterTheyDoNotHold) {
  CommandInputs in = Inputs();
  in.tempdir = "/velk's programs/queries/temp/";
  in.result = "/velk's programs/queries/q1.dbf";
  // The result path holds an apostrophe and gets double quotes, while the database path does not
  // and keeps single ones. One group means the joined table is number 2.
  const Command f = FinalSelect(1, true, in);
  EXPECT_EQ(f.Text(),
            "SELECT * FROM X1A5Z9J2 INTO TABLE \"/velk's programs/queries/q1.dbf\" DATABASE "
            "'/velk/queries/queries.dbc' PLAIN NOCONSOLE");
  EXPECT_EQ(AppendFrom(3, in).Text(), "APPEND FROM \"/velk's programs/queries/temp/X1A5Z9J5.dbf\"");
}

TEST(CrossSectionCommands, NoVariableNoCommand) {
  CrossSectionQuery q{
      .year = "1996", .control = "loadcntl", .weight = "icswt26", .tables = Links()};
  // The early return must leave temporary empty too, since no table is created that would have to
  // be removed.
  YearCommands y = BuildYearCommands(q, true, Inputs());
  EXPECT_TRUE(y.groups.empty());
  EXPECT_TRUE(y.Listed().empty());
  EXPECT_TRUE(y.temporary.empty());
}

TEST(CrossSectionCommands, ATableWithoutLinkIsNamed) {
  CrossSectionQuery q{.year = "1996",
                      .control = "loadcntl",
                      .weight = "icswt26",
                      .variables = {Var("x1", "Numeric", "2", "nosuch", "99")},
                      .tables = Links()};
  try {
    BuildYearCommands(q, true, Inputs());
    // FAIL returns from the test without throwing, so the handler below sees only an error raised
    // by the generator.
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("nosuch"), std::string::npos);
  }
}

}  // namespace
}  // namespace velk::generation
