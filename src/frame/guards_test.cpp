/*
 * Exercises the scope and named guards on two small tables in a temporary directory. Each test
 * notes the state of tblyear, disturbs the selected table, filter or record, restores, and checks
 * what came back. Record and Restore share one set of variable names, so a test calls them in
 * pairs and picks other names where guards nest. The last test leaves the named variables aside
 * and checks TableState, and with it the row reader, in nested scope.
 */
#include "frame/guards.h"

#include <gtest/gtest.h>

#include "engine/error.h"
#include "frame/rows.h"
#include "frame/testing/program_fixture.h"

namespace velk::frame {
namespace {

class GuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Years: 1993 to 1997 in record order, 1995 invalid.
    years = &p.session.CreateTableFile(
        dir.path() / "tblyear.dbf",
        {{.name = "cyear", .type = 'C', .width = 4}, {.name = "lvalid", .type = 'L'}});
    // Record n holds the year 1992 + n, so Go(4) lands on 1996 and record 3 is the one that the
    // lvalid filter hides.
    for (int y = 1993; y <= 1997; ++y) {
      years->Append({engine::Value::Text(std::to_string(y)), engine::Value::Logical(y != 1995)});
    }
    other = &p.session.CreateTableFile(dir.path() / "other.dbf",
                                       {{.name = "n", .type = 'N', .width = 3}});
    other->Append({engine::Value::Int(1)});
    // The guards save whatever table is current, so each test starts from tblyear although other
    // was filled last.
    p.session.Select("tblyear");
  }
  void Record() { recordcurrentdbf(p, "nTworkarea", "nTrecno", "cTfilter"); }
  void Restore() { restorecurrentdbf(p, "nTworkarea", "nTrecno", "cTfilter", "test"); }

  // Declared before p, which is built from dir and screen; destruction runs in reverse, so the
  // program goes before its directory.
  test::TempDir dir;
  ScriptedScreen screen;
  Program p{dir.path(), screen};
  engine::WorkArea* years = nullptr;
  engine::WorkArea* other = nullptr;
};

TEST_F(GuardTest, RestoresTableFilterAndRecord) {
  years->SetFilter("lvalid");
  years->Go(4);
  Record();
  p.session.Select("other");
  years->SetFilter("");
  years->Go(1);
  Restore();
  EXPECT_EQ(p.session.current(), years);
  EXPECT_EQ(years->filter(), "lvalid");
  EXPECT_EQ(years->Recno(), 4u);
  EXPECT_TRUE(p.g.named.empty());
}

TEST_F(GuardTest, AnEmptySavedFilterLeavesTheOperationsFilter) {
  Record();
  // The saved filter text was empty, so Restore skips the filter step and does not clear this one.
  years->SetFilter("lvalid");
  Restore();
  EXPECT_EQ(years->filter(), "lvalid");
}

TEST_F(GuardTest, RecordAtEndOrGoneIsNotRestored) {
  for (years->GoTop(); !years->Eof(); years->Skip()) {
  }
  Record();
  EXPECT_EQ(p.g.named.at("nTrecno"), engine::Value::Int(0));
  years->Go(2);
  Restore();
  EXPECT_EQ(years->Recno(), 2u);

  years->Go(5);
  Record();
  years->Zap();  // emptied in between, as a new query empties the restrictions
  // The saved record 5 now lies above a record count of 0, so the restore does not try to go
  // there.
  EXPECT_NO_THROW(Restore());
  EXPECT_TRUE(years->Eof());
}

TEST_F(GuardTest, ASavedFilterNamingAGlobalUsesItsValueAtRestore) {
  p.g.declared_by_load = true;  // as after Load
  p.g.GCThemeCt_code = "1994";
  years->SetFilter("cyear = GCThemeCt_code");
  Record();
  years->SetFilter("");
  // The guard saved the filter's text, not its result: the same expression matched record 2 at
  // Record and matches record 4 once the global is 1996.
  p.g.GCThemeCt_code = "1996";
  Restore();
  years->GoTop();
  EXPECT_EQ(years->Get("cyear").text(), "1996");
}

TEST_F(GuardTest, NestedGuardsRestoreInReverseOrder) {
  years->Go(3);
  Record();
  p.session.Select("other");
  // Reusing the outer three names here would replace the saved tblyear and record 3, and the outer
  // Restore would end up in other.
  recordcurrentdbf(p, "nInnerworkarea", "nInnerrecno", "cInnerfilter");
  p.session.Select("tblyear");
  years->SetFilter("lvalid");
  years->Go(1);
  restorecurrentdbf(p, "nInnerworkarea", "nInnerrecno", "cInnerfilter", "inner");
  EXPECT_EQ(p.session.current(), other);
  Restore();
  EXPECT_EQ(p.session.current(), years);
  // Record 3 is the 1995 row, hidden by the lvalid filter still in force; going by record number
  // reaches it all the same.
  EXPECT_EQ(years->Recno(), 3u);
}

TEST_F(GuardTest, WorkAreaGuardKeepsOnlyTheTable) {
  RECORDWORKAREA(p, "nWaworkarea");
  p.session.Select("other");
  RESTOREWORKAREA(p, "nWaworkarea", "test");
  EXPECT_EQ(p.session.current(), years);
  EXPECT_FALSE(p.g.named.contains("nWaworkarea"));
  // A restore without its record is the engine's "variable not found" (12), naming the variable and
  // the routine that restored, for both guards.
  try {
    // The first restore deleted the variable, so a second one under that name has nothing to read.
    RESTOREWORKAREA(p, "nWaworkarea", "test");
    FAIL();
  } catch (const engine::Error& e) {
    EXPECT_EQ(e.code(), engine::kVariableNotFound);
    EXPECT_STREQ(e.what(), "Variable 'nWaworkarea' is not found (restored in test)");
  }
  try {
    restorecurrentdbf(p, "nNoworkarea", "nNorecno", "cNofilter", "queryregister");
    FAIL();
  } catch (const engine::Error& e) {
    EXPECT_EQ(e.code(), engine::kVariableNotFound);
    EXPECT_STREQ(e.what(), "Variable 'nNoworkarea' is not found (restored in queryregister)");
  }
}

TEST_F(GuardTest, TableStateWalksEveryRowAndPutsFilterOrderAndRecordBack) {
  years->IndexOn("cyear", "cyear", true);
  years->SetOrder("cyear");
  years->SetFilter("lvalid");
  years->GoBottom();
  years->Skip();
  ASSERT_TRUE(years->Eof());
  {
    TableState keep(*years, true);
    EXPECT_EQ(years->filter(), "");
    EXPECT_EQ(years->order(), "");
    EXPECT_EQ(keep.recno(), 0u);
  }
  EXPECT_EQ(years->filter(), "lvalid");
  EXPECT_EQ(years->order(), "cyear");
  EXPECT_TRUE(years->Eof());

  years->Go(2);
  years->Delete();
  years->Go(4);
  // The lvalid filter and the cyear order are in force again here, so ReadRows has to set both
  // aside and then return to record 4.
  const std::vector<std::string> read =
      ReadRows(*years, [](engine::WorkArea& a) { return TextOf(a, "cyear"); });
  // Record order whatever the order in force, the filtered-out 1995 included, the deleted 1994 not.
  EXPECT_EQ(read, (std::vector<std::string>{"1993", "1995", "1996", "1997"}));
  EXPECT_EQ(years->Recno(), 4u);
}

}  // namespace
}  // namespace velk::frame
