#include "engine/dbf/copy.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/error.h"
#include "testing/temp_dir.h"

namespace velk::engine::dbf {
namespace {

std::unique_ptr<Table> People(const fs::Path& p) {
  auto t = Table::Create(
      p, std::vector<FieldSpec>{
             {.name = "name", .type = 'C', .width = 6},
             {.name = "age", .type = 'N', .width = 3},
             {.name = "wgt", .type = 'N', .width = 8, .decimals = 2, .nullable = true},
             {.name = "ok", .type = 'L'},
             {.name = "born", .type = 'D'},
             {.name = "note", .type = 'M'},
         });
  Date d;
  DateFromText("19800115", d);
  t->Append({{Value::Text("ann"), Value::Int(30), Value::Num(*Number::Parse("1.5")),
              Value::Logical(true), Value::Day(d), Value::Text("memo a")}});
  t->Append({{Value::Text("bob"), Value::Int(41), Value::Null(), Value::Logical(false),
              Value::Day(Date{}), Value::Text("")}});
  t->Append({{Value::Text("cy"), Value::Int(7)}});
  t->SetDeleted(3, true);
  return t;
}

std::string Slurp(const fs::Path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(DbfCopy, CopyToTakesChosenFieldsAndRecords) {
  test::TempDir t;
  auto src = People(t.path() / "p.dbf");
  EXPECT_EQ(CopyTo(*src, t.path() / "all.sqt"), 2u);  // the deleted record stays behind
  auto all = Table::Open(t.path() / "all.sqt", OpenMode::kShared);
  EXPECT_EQ(all->fields().size(), 6u);
  EXPECT_TRUE(all->Get(2, 2).is_null());
  EXPECT_EQ(all->Get(1, 5), Value::Text("memo a"));
  EXPECT_EQ(CopyTo(*src, t.path() / "some", {"AGE", "name"}, [](uint32_t r) { return r != 1; }),
            1u);
  auto some = Table::Open(t.path() / "some", OpenMode::kShared);
  ASSERT_EQ(some->fields().size(), 2u);
  EXPECT_EQ(some->fields()[0].name, "age");
  EXPECT_EQ(some->Get(1, 1), Value::Text("bob   "));
  EXPECT_THROW(CopyTo(*src, t.path() / "x", {"nosuch"}), Error);
  CopyStructure(*src, t.path() / "empty.dbf");
  EXPECT_EQ(Table::Open(t.path() / "empty.dbf", OpenMode::kShared)->RecordCount(), 0u);
}

TEST(DbfCopy, FixedWidthTextRoundTrip) {
  test::TempDir t;
  auto src = People(t.path() / "p.dbf");
  EXPECT_EQ(CopyToText(*src, t.path() / "p.txt"), 2u);
  EXPECT_EQ(Slurp(t.path() / "p.txt"),
            "ann    30    1.50T19800115\r\n"
            "bob    41        F        \r\n");
  auto back = Table::Create(t.path() / "back.dbf", StructureOf(*src));
  std::ofstream(t.path() / "in.txt", std::ios::binary)
      << "ann    30    1.50T19800115\r\nzed\n\nlonger than the record is wide 999999";
  EXPECT_EQ(AppendFromText(*back, t.path() / "in.txt", false), 3u);
  EXPECT_EQ(back->Get(1, 2).number().Format(2), "1.50");
  EXPECT_EQ(back->Get(2, 0), Value::Text("zed   "));
  EXPECT_EQ(back->Get(2, 1), Value::Int(0));
  EXPECT_EQ(back->Get(3, 0), Value::Text("longer"));
  std::ofstream(t.path() / "empty.txt", std::ios::binary) << "";
  CopyStructure(*src, t.path() / "none.dbf");
  auto none = Table::Open(t.path() / "none.dbf", OpenMode::kShared);
  EXPECT_EQ(CopyToText(*none, t.path() / "none.txt"), 0u);
  EXPECT_EQ(Slurp(t.path() / "none.txt"), "");
}

TEST(DbfCopy, AppendFromMatchesFieldsByName) {
  test::TempDir t;
  auto src = People(t.path() / "p.dbf");
  auto dst =
      Table::Create(t.path() / "d.dbf",
                    std::vector<FieldSpec>{{.name = "WGT", .type = 'N', .width = 6, .decimals = 1},
                                           {.name = "extra", .type = 'C', .width = 2},
                                           {.name = "Name", .type = 'C', .width = 2},
                                           {.name = "note", .type = 'M'}});
  EXPECT_EQ(AppendFrom(*dst, *src, {Value(), Value::Text("zz")}), 2u);
  EXPECT_EQ(dst->Get(1, 0).number().Format(1), "1.5");
  EXPECT_EQ(dst->Get(2, 0).number().Format(1), "0.0");  // null into a field that takes none
  EXPECT_EQ(dst->Get(1, 1), Value::Text("zz"));
  EXPECT_EQ(dst->Get(1, 2), Value::Text("an"));
  EXPECT_EQ(dst->Get(1, 3), Value::Text("memo a"));
}

TEST(DbfCopy, AddFieldsKeepsRecordNumbersAndDeletions) {
  test::TempDir t;
  auto tab = People(t.path() / "p.dbf");
  AddFields(tab,
            {{.name = "cWeight", .type = 'C', .width = 8, .nullable = true},
             {.name = "lSort", .type = 'L'}},
            {Value::Null(), Value::Logical(true)});
  ASSERT_EQ(tab->RecordCount(), 3u);
  EXPECT_EQ(tab->fields().size(), 8u);
  EXPECT_TRUE(Table::IsDeleted(tab->Record(3)));
  EXPECT_EQ(tab->Get(1, 5), Value::Text("memo a"));
  EXPECT_TRUE(tab->Get(2, 6).is_null());
  EXPECT_EQ(tab->Get(2, 7), Value::Logical(true));
  EXPECT_TRUE(tab->Get(2, 2).is_null());
  EXPECT_FALSE(std::filesystem::exists(t.path() / "p_addfld.tmp"));
}

}  // namespace
}  // namespace velk::engine::dbf
