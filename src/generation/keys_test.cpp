// Unit keys from the shipped table links, the main-job link, column types and not-applicable
// codes.

#include "generation/keys.h"

#include <gtest/gtest.h>

#include "definition/testing/demo.h"
#include "generation/table_links.h"

namespace velk::generation {
namespace {

using Keys = std::vector<std::string>;

// The household keys are read from the links themselves, so the test fixes what is added after
// them and in which order, not their names.
TEST(LoadKeyArray, KeysPerUnitAndTypeOfAnalysis) {
  definition::testing::DemoProgram d;
  d.Start();
  const TableLinks links = ReadTableLinks(*d.p);
  // The name has a trailing blank here and none in the calls below; the lookup has to find the row
  // either way.
  const TableLink* control = FindLink(links, "dec31hh ");
  ASSERT_NE(control, nullptr);
  Keys household;
  for (const std::string& k : control->chldkey) {
    if (!k.empty()) household.push_back(k);
  }
  if (!control->uniqueid.empty()) household.push_back(control->uniqueid);
  // With no keys in the row, the household comparisons below would pass without proving anything.
  ASSERT_FALSE(household.empty());
  auto with = [](Keys k, std::initializer_list<const char*> more) {
    k.insert(k.end(), more.begin(), more.end());
    return k;
  };
  // For jobsect, jobid comes from the link's unique identifier, not from the main job, whose flag
  // is false here; that is why it stands before year.
  EXPECT_EQ(loadkeyarray(links, "jobsect", false, false), (Keys{"personid", "jobid", "year"}));
  EXPECT_EQ(loadkeyarray(links, "jobsect", true, false), (Keys{"personid", "jobid"}));
  EXPECT_EQ(loadkeyarray(links, "loadcntl", false, true), (Keys{"personid", "year", "jobid"}));
  EXPECT_EQ(loadkeyarray(links, "dec31hh", false, true),
            with(household, {"year", "jobid", "personid"}));
  // The main-job flag is true, yet a longitudinal query adds neither year nor the job keys.
  EXPECT_EQ(loadkeyarray(links, "dec31hh", true, true), household);
  EXPECT_TRUE(loadkeyarray(links, "nosuch", false, false).empty());
}

TEST(RemoveDuplicateKeys, UnchoosesKeysWithoutRegardToCase) {
  definition::testing::DemoProgram d;
  d.Start();
  d.Tick("tblvarbi", "v_name", "personid", true);
  // This name begins with the key year but is not equal to it, so it must stay chosen.
  d.Tick("tblvarbi", "v_name", "year99", true);
  d.Tick("tblvarbi", "v_name", "age26", true);
  removeduplicatekeys(*d.p, {"PERSONID", "year"});
  EXPECT_EQ(d.Where("tblvarbi", "lchosen", "v_name"), (Keys{"age26", "year99"}));
}

TEST(MainJobLink, MadeInTheRunsLinksAndRestored) {
  TableLinks links = {{.tablename = "jobsect",
                       .stored = {},
                       .islong = true,
                       .parent = "loadcntl",
                       .chldkey = {"personid", "", ""},
                       .parkey = {"personid", "", ""},
                       .uniqueid = "jobid",
                       .e_num = 29},
                      {.tablename = "loadcntl",
                       .stored = {},
                       .islong = true,
                       .parent = "",
                       .chldkey = {"personid", "", ""},
                       .parkey = {},
                       .uniqueid = "",
                       .e_num = 99}};
  // A copy by value, taken before the calls below change links in place.
  const TableLinks standard = links;
  auto same = [](const TableLink& a, const TableLink& b) {
    return a.parent == b.parent && a.chldkey == b.chldkey && a.parkey == b.parkey &&
           a.uniqueid == b.uniqueid && a.e_num == b.e_num;
  };
  restorerelationshiptable(links);  // already standard: nothing changes
  EXPECT_TRUE(same(links[0], standard[0]));
  modifyrelationshiptable(links);
  const TableLink& job = links[0];
  // jobid moves from the unique identifier to the second child key, where it pairs by position
  // with mnjob28 in the parent's keys. The first pair, personid, stays as it was.
  EXPECT_EQ(job.chldkey, (std::array<std::string, 3>{"personid", "jobid", ""}));
  EXPECT_EQ(job.parkey, (std::array<std::string, 3>{"personid", "mnjob28", ""}));
  EXPECT_EQ(job.parent, "labrsumm");
  EXPECT_EQ(job.uniqueid, "");
  // The control table's own link must not be touched by the change.
  EXPECT_TRUE(same(links[1], standard[1]));
  // The call is given only the changed links, not the copy, so it has to bring back the standard
  // values by itself.
  restorerelationshiptable(links);
  EXPECT_TRUE(same(links[0], standard[0]));
}

// Passes the code as a double, so fractions such as 10.4 arrive inexact and the parsing has to
// cope with that.
engine::Value Length(double code) { return engine::Value::Num(engine::Number::Double(code)); }

TEST(BuildVarFormat, TypeLetterWidthAndDecimals) {
  struct Case {
    const char* type;
    double length;
    const char* format;
    int width;
  };
  // The padded "Text  " checks that the type name is trimmed, and the whole-number lengths that no
  // ",0" is written.
  const Case cases[] = {{"Character", 8, "C(8) ", 8},      {"Numeric", 4, "N(4) ", 4},
                        {"Decimal", 10.4, "N(10,4) ", 10}, {"Decimal", 9.6, "N(9,6) ", 9},
                        {"Date", 8, "C(8) ", 8},           {"Text  ", 30, "C(30) ", 30}};
  for (const Case& c : cases) {
    VarFormat f = buildvarformat(c.type, Length(c.length));
    EXPECT_EQ(f.cVarformat, c.format) << c.type << c.length;
    EXPECT_EQ(f.cType, std::string(1, c.format[0]));
    EXPECT_EQ(f.nInteger, c.width);
  }
}

// 3.1 is the smallest case: width 3 leaves two nines, 99, and one decimal makes 9.9. 5.0 still
// gives up a place for the point although it has no decimals, hence four nines and not five.
TEST(MissingDecimalValue, WidthLessOneNinesWithTheDecimals) {
  const std::pair<double, const char*> cases[] = {{7.2, "9999.99"},     {4.1, "99.9"},
                                                  {10.4, "99999.9999"}, {9.6, "99.999999"},
                                                  {3.1, "9.9"},         {5.0, "9999"}};
  for (const auto& [length, code] : cases) {
    EXPECT_EQ(missingdecimalvalue(Length(length)).ToString(), code) << length;
  }
}

}  // namespace
}  // namespace velk::generation
