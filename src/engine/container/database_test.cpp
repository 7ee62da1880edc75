#include "engine/container/database.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/error.h"
#include "testing/temp_dir.h"

namespace velk::engine::container {
namespace {

TEST(Database, RegistersTablesWithLongNamesAndDefaults) {
  test::TempDir t;
  std::filesystem::create_directories(t.path() / "queries");
  {
    auto db = Database::Create(t.path() / "queries" / "queries");
    EXPECT_EQ(db->name(), "queries");
    auto tab = db->CreateTable("q1", t.path() / "elsewhere.dbf",
                               {{.name = "personid", .type = 'N', .width = 9},
                                {.name = "ailgwt26_1996", .type = 'N', .width = 10, .decimals = 4},
                                {.name = "ailgwt26_1997", .type = 'N', .width = 10, .decimals = 4},
                                {.name = "ailgwt26_1", .type = 'C', .width = 2}},
                               {"", "0", "0", "REPLICATE('9',2)"});
    std::vector<std::string> shorts;
    for (const auto& f : tab->fields()) shorts.push_back(f.name);
    // Unique ten-character names in the file, whatever the long names share.
    EXPECT_EQ(shorts,
              (std::vector<std::string>{"personid", "ailgwt26_2", "ailgwt26_3", "ailgwt26_1"}));
  }
  auto db = Database::Open(t.path() / "QUERIES" / "Queries.DBC");
  ASSERT_TRUE(db->IsRegistered("Q1"));
  auto r = db->Find("q1 ");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->path, t.path() / "elsewhere.dbf");
  ASSERT_EQ(r->columns.size(), 4u);
  EXPECT_EQ(r->columns[2].long_name, "ailgwt26_1997");
  EXPECT_EQ(r->columns[3].default_expr, "REPLICATE('9',2)");
  EXPECT_EQ(r->ColumnIndex("AILGWT26_1997"), 2);

  // Opening the table by its path finds the registration through the header's backlink.
  auto tab = dbf::Table::Open(t.path() / "elsewhere.dbf", dbf::OpenMode::kShared);
  auto back = RegistrationOf(*tab);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->name, "q1");
  EXPECT_EQ(back->columns[1].long_name, "ailgwt26_1996");
  EXPECT_FALSE(RegistrationOf(*dbf::Table::Create(
      t.path() / "free.dbf", std::vector<dbf::FieldSpec>{{.name = "a", .width = 1}})));
}

TEST(Database, RemovesWithOrWithoutTheFileAndListsTheRest) {
  test::TempDir t;
  auto db = Database::Create(t.path() / "queries");
  db->CreateTable("keep", t.path() / "keep.dbf", {{.name = "a", .type = 'M'}}, {}).reset();
  db->CreateTable("gone", t.path() / "gone.dbf", {{.name = "a", .type = 'M'}}, {}).reset();
  db->CreateTable("free", t.path() / "free.dbf", {{.name = "a", .type = 'C', .width = 1}}, {})
      .reset();
  EXPECT_TRUE(db->Remove("GONE", true));
  EXPECT_FALSE(std::filesystem::exists(t.path() / "gone.dbf"));
  EXPECT_FALSE(std::filesystem::exists(t.path() / "gone.fpt"));
  EXPECT_TRUE(db->Remove("free", false));
  EXPECT_TRUE(std::filesystem::exists(t.path() / "free.dbf"));
  EXPECT_FALSE(db->Remove("free", false));
  // A registration replaced under the same name stays single.
  db->Add({.name = "keep", .path = t.path() / "keep.dbf", .columns = {{"a", "a", ""}}});
  db.reset();
  db = Database::Open(t.path() / "queries");
  ASSERT_EQ(db->List().size(), 1u);
  db->WriteListing(t.path() / "Registry.txt");
  std::ifstream in(t.path() / "Registry.txt", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  EXPECT_NE(text.find("KEEP"), std::string::npos);
  EXPECT_NE(text.find((t.path() / "keep.dbf").string() + "\r\n"), std::string::npos);
  EXPECT_EQ(text.find("GONE"), std::string::npos);
}

TEST(Database, PathsBelowTheContainerMoveWithIt) {
  test::TempDir t;
  std::filesystem::create_directories(t.path() / "a" / "queries");
  {
    auto db = Database::Create(t.path() / "a" / "queries" / "queries");
    db->CreateTable("r", t.path() / "a" / "queries" / "r.dbf", {{.name = "x", .type = 'L'}}, {})
        .reset();
  }
  std::filesystem::rename(t.path() / "a", t.path() / "b");
  auto db = Database::Open(t.path() / "b" / "queries" / "queries.dbc");
  EXPECT_EQ(db->Find("r")->path, t.path() / "b" / "queries" / "r.dbf");
  auto tab = dbf::Table::Open(t.path() / "b" / "queries" / "r.dbf", dbf::OpenMode::kShared);
  EXPECT_TRUE(RegistrationOf(*tab));
}

TEST(Database, RefusesWhatIsNotAContainer) {
  test::TempDir t;
  dbf::Table::Create(t.path() / "x.dbc", std::vector<dbf::FieldSpec>{{.name = "a", .width = 1}})
      .reset();
  try {
    Database::Open(t.path() / "x");
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), kNotATable);
  }
  auto db = Database::Create(t.path() / "d");
  EXPECT_THROW(db->Add({.name = "bad name", .path = t.path() / "z.dbf"}), Error);
}

}  // namespace
}  // namespace velk::engine::container
