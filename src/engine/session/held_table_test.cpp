// A table built as a unit: while held back it is built under a staging directory, unregistered,
// and only Publish puts it under its name, registered; Abandon leaves nothing.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/command/command.h"
#include "engine/container/database.h"
#include "engine/dbf/table.h"
#include "engine/session/session.h"
#include "testing/temp_dir.h"

namespace velk::engine {
namespace {

namespace sfs = std::filesystem;

class HeldTable : public ::testing::Test {
 protected:
  void SetUp() override {
    auto t = dbf::Table::Create(
        dir() / "source.dbf",
        std::vector<dbf::FieldSpec>{{.name = "personid", .type = 'C', .width = 8},
                                    {.name = "note", .type = 'M'}});
    for (const char* id : {"00000001", "00000002", "00000003"}) {
      t->Append(std::vector<Value>{Value::Text(id), Value::Text(std::string("note of ") + id)});
    }
    t.reset();
    sfs::create_directories(dir() / "db");
    s.CreateDatabaseFile(dir() / "db" / "queries.dbc");
    s.set_default_dir(dir());
  }
  const sfs::path& dir() const { return tmp.path(); }
  sfs::path Target() const { return dir() / "q1.dbf"; }
  sfs::path Staging() const { return dir() / ".q1.run"; }
  void Run(const std::string& command) { command::Execute(s, command); }
  // What a process started afresh would find: the registration on disk and the file.
  bool RegisteredOnDisk() {
    return container::Database::Open(dir() / "db" / "queries.dbc")->IsRegistered("q1");
  }

  test::TempDir tmp;
  Session s;
};

TEST_F(HeldTable, IsPublishedOnlyWhenComplete) {
  struct Case {
    const char* name;
    std::vector<std::string> build;  // the commands that make and grow the table
    uint32_t rows;
  };
  const Case cases[] = {
      {"a SELECT into it, then APPEND",
       {"SELECT personid AS person_identifier, note FROM source INTO TABLE " + Target().string() +
            " DATABASE queries",
        "APPEND FROM " + (dir() / "source.dbf").string()},
       6},
      {"CREATE TABLE in the database, then APPEND",
       {"CREATE TABLE " + Target().string() + " (person_identifier C(8))",
        "APPEND FROM " + (dir() / "source.dbf").string()},
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s.SetDatabase("queries");
    s.HoldBack(Target(), Staging());
    for (const std::string& command : c.build) {
      Run(command);
      // A kill here would leave nothing under the name and nothing registered.
      EXPECT_FALSE(sfs::exists(Target()));
      EXPECT_FALSE(RegisteredOnDisk());
      EXPECT_FALSE(s.database()->IsRegistered("q1"));
    }
    ASSERT_TRUE(s.IsOpen("q1"));
    s.Select("source");
    EXPECT_TRUE(s.Publish(Target()));
    EXPECT_TRUE(sfs::exists(Target()));
    EXPECT_FALSE(sfs::exists(Staging()));
    EXPECT_TRUE(RegisteredOnDisk());
    // Open again where it was, under its alias, with its long column name and every row.
    WorkArea& q = s.Area("q1");
    EXPECT_EQ(sfs::canonical(q.table().path()), sfs::canonical(Target()));
    EXPECT_GE(q.FieldIndex("person_identifier"), 0);
    EXPECT_EQ(q.RecCount(), c.rows);
    if (q.FieldIndex("note") >= 0) {  // the memo file came along with the table
      q.GoTop();
      EXPECT_EQ(q.Get("note").text(), "note of 00000001");
    }
    EXPECT_EQ(s.current()->alias(), "source");
    s.Close("q1");
    s.database()->Remove("q1", true);
  }
}

TEST_F(HeldTable, AbandonLeavesNothingAndANewHoldClearsAKilledRunsLeftovers) {
  s.SetDatabase("queries");
  sfs::create_directories(Staging());
  std::ofstream(Staging() / "q1.dbf") << "what a killed run left";
  s.HoldBack(Target(), Staging());
  EXPECT_FALSE(sfs::exists(Staging() / "q1.dbf"));
  Run("SELECT personid FROM source INTO TABLE " + Target().string() + " DATABASE queries");
  s.Abandon(Target());
  EXPECT_FALSE(s.IsOpen("q1"));
  EXPECT_FALSE(sfs::exists(Staging()));
  EXPECT_FALSE(sfs::exists(Target()));
  EXPECT_FALSE(RegisteredOnDisk());
  // Nothing held any more: the name resolves to itself and nothing is published.
  EXPECT_FALSE(s.Publish(Target()));
  Run("SELECT personid FROM source INTO TABLE " + Target().string() + " DATABASE queries");
  EXPECT_TRUE(sfs::exists(Target()));
  EXPECT_TRUE(RegisteredOnDisk());
}

}  // namespace
}  // namespace velk::engine
