// A REPLACE ALL through a relation, and a fill of a record a row, shared among threads write what
// one thread writes, byte for byte, and leave the pointers where one thread leaves them. Small
// morsels make tables of a few thousand records go the threaded way; the records the threads
// cannot build (no child record, a null, a number in another program's form) are done among
// them at their place.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/command/command.h"
#include "engine/dbf/table.h"
#include "engine/error.h"
#include "testing/temp_dir.h"

namespace velk::engine::command {
namespace {

constexpr Options kOneThread{.threads = 1};
constexpr Options kThreads{.threads = 4, .morsel_rows = 16};

std::string Pad(std::string s, size_t width) {
  if (s.size() < width) s.insert(0, width - s.size(), ' ');
  return s;
}

std::string ReadAll(const fs::Path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Writes records whose field bytes are given as they stand; `deleted` marks them.
void WriteRaw(const fs::Path& path, const std::vector<dbf::FieldSpec>& specs,
              const std::vector<std::pair<bool, std::string>>& records) {
  auto t = dbf::Table::Create(path, specs);
  t->SetLastUpdate(2001, 12, 31);
  for (const auto& [deleted, fields] : records) {
    std::string r = (deleted ? "*" : " ") + fields;
    if (r.size() < t->record_length()) r.resize(t->record_length(), '\0');  // null flags clear
    ASSERT_EQ(r.size(), t->record_length());
    t->AppendRecord(r);
  }
  t->FlushAppends();
}

// The year's records of 1,000 persons: some missing, some twice (the first counts), some deleted,
// some with a number of leading zeros (not the engine's own form), a null in the nullable field.
std::vector<std::pair<bool, std::string>> YearRecords() {
  std::vector<std::pair<bool, std::string>> rows;
  for (int k = 1; k <= 1000; ++k) {
    if (k % 13 == 0) continue;
    const std::string n =
        k % 101 == 0 ? "00" + std::to_string(k % 10) : Pad(std::to_string(k % 1000), 3);
    const int copies = k % 17 == 0 ? 2 : 1;
    for (int c = 0; c < copies; ++c) {
      rows.push_back(
          {k % 29 == 0 && c == 0, Pad(std::to_string(k), 6) + n +
                                      std::string(1, static_cast<char>('a' + (k + c) % 7)) +
                                      Pad(std::to_string(k % 50) + ".5", 6)});
    }
  }
  return rows;
}

const std::vector<dbf::FieldSpec> kYearSpecs{{.name = "id", .width = 6},
                                             {.name = "n", .type = 'N', .width = 3},
                                             {.name = "c", .width = 1},
                                             {.name = "d", .type = 'N', .width = 6, .decimals = 1}};

class ReplaceThreadsTest : public testing::Test {
 protected:
  struct Outcome {
    std::string bytes;
    uint32_t count = 0;
    uint32_t target_recno = 0, child_recno = 0;
    bool target_eof = false, child_eof = false;
    int error = 0;
  };

  // Where the command left the pointers, and the target's bytes once every table is closed.
  static void Finish(Outcome& o, Session& s, WorkArea& target, WorkArea& child,
                     const fs::Path& file) {
    o.target_recno = target.Recno();
    o.target_eof = target.Eof();
    o.child_recno = child.Recno();
    o.child_eof = child.Eof();
    s.CloseAll();
    o.bytes = ReadAll(file);
  }

  // REPLACE ALL of the fill target from the year table it is related to, on one thread or more.
  Outcome ReplaceAll(const Options& options, bool hide_target, bool hide_child,
                     bool nullable_source) {
    test::TempDir dir;
    Session s;
    s.set_default_dir(dir.path());
    std::vector<dbf::FieldSpec> year_specs = kYearSpecs;
    year_specs[3].nullable = nullable_source;
    std::vector<std::pair<bool, std::string>> year = YearRecords();
    if (nullable_source) {
      // The last byte, the null flags: field d null in every 37th record.
      for (size_t i = 0; i < year.size(); i += 37) year[i].second += '\x01';
    }
    WriteRaw(dir.path() / "year.dbf", year_specs, year);
    std::vector<std::pair<bool, std::string>> fill;
    for (int k = 1; k <= 1000; ++k) {
      fill.push_back({k % 41 == 0, Pad(std::to_string(k), 6) + "999" + "9" + "  99.9" + "xy"});
    }
    WriteRaw(dir.path() / "fill.dbf",
             {{.name = "id", .width = 6},
              {.name = "n", .type = 'N', .width = 3},
              {.name = "c", .width = 1},
              {.name = "d", .type = 'N', .width = 6, .decimals = 1},
              {.name = "o", .width = 2}},
             fill);
    WorkArea& y = s.UseFile(dir.path() / "year.dbf",
                            {.mode = dbf::OpenMode::kExclusive, .alias = "year", .select = false});
    WorkArea& f =
        s.UseFile(dir.path() / "fill.dbf", {.mode = dbf::OpenMode::kExclusive, .alias = "fill"});
    y.IndexOn("id", "KEY", false, {}, false);
    y.SetOrder("KEY");
    y.SetHideDeleted(hide_child);
    f.SetHideDeleted(hide_target);
    f.Go(5);
    f.SetRelation("id", y);
    Outcome o;
    try {
      o.count = Execute(s, "REPLACE ALL n WITH year.n, c WITH year.c, d WITH year.d", options).rows;
    } catch (const Error& e) {
      o.error = e.code();
    }
    Finish(o, s, f, y, dir.path() / "fill.dbf");
    return o;
  }

  // A record a row of the year table appended to a new table and filled from it.
  Outcome FillRows(const Options& options, bool hide_rows) {
    test::TempDir dir;
    Session s;
    s.set_default_dir(dir.path());
    WriteRaw(dir.path() / "year.dbf", kYearSpecs, YearRecords());
    WorkArea& y = s.UseFile(dir.path() / "year.dbf",
                            {.mode = dbf::OpenMode::kExclusive, .alias = "year", .select = false});
    y.SetHideDeleted(hide_rows);
    {
      auto t = dbf::Table::Create(
          dir.path() / "fill.dbf",
          std::vector<dbf::FieldSpec>{{.name = "id", .width = 6},
                                      {.name = "n", .type = 'N', .width = 3},
                                      {.name = "o", .width = 2},
                                      {.name = "d", .type = 'N', .width = 6, .decimals = 1}});
      t->SetLastUpdate(2001, 12, 31);
    }
    WorkArea& f =
        s.UseFile(dir.path() / "fill.dbf", {.mode = dbf::OpenMode::kExclusive, .alias = "fill"});
    f.table().SetLastUpdate(2001, 12, 31);
    Prepared p = Prepare(s, "REPLACE id WITH year.id, n WITH year.n, d WITH year.d", options);
    Outcome o;
    try {
      dbf::DeferWrites defer(f.table());
      o.count = p.RunForEachRow(y, [] { return false; });
      defer.Finish();
    } catch (const Error& e) {
      o.error = e.code();
    }
    Finish(o, s, f, y, dir.path() / "fill.dbf");
    return o;
  }
};

void ExpectSame(const auto& one, const auto& threads) {
  EXPECT_EQ(threads.error, one.error);
  EXPECT_EQ(threads.count, one.count);
  EXPECT_EQ(threads.target_recno, one.target_recno);
  EXPECT_EQ(threads.target_eof, one.target_eof);
  EXPECT_EQ(threads.child_recno, one.child_recno);
  EXPECT_EQ(threads.child_eof, one.child_eof);
  EXPECT_TRUE(threads.bytes == one.bytes) << "the files differ";
}

TEST_F(ReplaceThreadsTest, AReplaceThroughARelationWritesWhatOneThreadWrites) {
  struct Case {
    const char* name;
    bool hide_target, hide_child, nullable;
  };
  for (const Case& c :
       {Case{"every record", false, false, false},
        Case{"deleted targets hidden", true, false, false},
        Case{"deleted children hidden", false, true, false},
        Case{"nulls in the source", false, false, true}, Case{"all of it", true, true, true}}) {
    SCOPED_TRACE(c.name);
    const Outcome one = ReplaceAll(kOneThread, c.hide_target, c.hide_child, c.nullable);
    // A null cannot go into the target's field: the first one fails the command there.
    ASSERT_EQ(one.error, c.nullable ? kFieldNullNotAllowed : 0);
    if (!c.nullable) {
      ASSERT_GT(one.count, 900u);
    }
    ExpectSame(one, ReplaceAll(kThreads, c.hide_target, c.hide_child, c.nullable));
  }
}

TEST_F(ReplaceThreadsTest, AFillOfARecordARowWritesWhatOneThreadWrites) {
  for (bool hide : {false, true}) {
    SCOPED_TRACE(hide ? "deleted rows hidden" : "every row");
    const Outcome one = FillRows(kOneThread, hide);
    ASSERT_EQ(one.error, 0);
    ASSERT_GT(one.count, 900u);
    ExpectSame(one, FillRows(kThreads, hide));
  }
}

}  // namespace
}  // namespace velk::engine::command
