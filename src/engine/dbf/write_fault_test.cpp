// A write of a table, a memo or an index that fails part-way (half a write and then a full disk,
// a full disk at once, a rename refused) leaves the files as they were; one killed part-way
// leaves each file old or new and the records old or new, never a mixture. Each operation is run
// with the fault at its first write, then its second, and so on until it gets through untouched.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>

#include "engine/dbf/copy.h"
#include "engine/dbf/table.h"
#include "engine/error.h"
#include "engine/fs/faulty_os.h"
#include "engine/index/cdx_file.h"
#include "engine/index/key.h"
#include "testing/temp_dir.h"

namespace velk::engine::dbf {
namespace {

using Fault = fs::FaultyOs::Fault;

std::map<std::string, std::string> Snapshot(const fs::Path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(e.path(), std::ios::binary);
    files[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

std::vector<std::string> Rows(Table& tab) {
  std::vector<std::string> rows;
  for (uint32_t r = 1; r <= tab.RecordCount(); ++r) {
    std::string row(tab.Record(r));
    for (size_t f = 0; f < tab.fields().size(); ++f) {
      row += "|" + tab.Get(r, static_cast<int>(f)).Debug();
    }
    rows.push_back(row);
  }
  return rows;
}

// Three records, the second marked deleted, with a memo; and an index file of one tag.
std::unique_ptr<Table> Fixture(const fs::Path& dir) {
  std::vector<FieldSpec> fields{{.name = "name", .width = 6}, {.name = "note", .type = 'M'}};
  auto tab = Table::Create(dir / "t.dbf", fields);
  tab->SetLastUpdate(2001, 2, 3);
  for (const char* n : {"anna", "bert", "cleo"}) {
    tab->Append({{Value::Text(n), Value::Text(std::string(n) + " wrote a note of some length")}});
  }
  tab->Put(1, 1, Value::Text(std::string(200, 'a')));  // four blocks of 64 bytes
  tab->SetDeleted(2, true);
  index::Tag tag(
      {"name", "name", "", false, false, index::MakeKeySpec(index::KeyType::kCharacter, 6)});
  index::TagBuilder b(6);
  b.Add("anna  ", 1);
  tag.Build(std::move(b));
  const index::Tag* tags[] = {&tag};
  index::WriteCdxFile(dir / "t.cdx", tags);
  return tab;
}

struct Case {
  const char* name;
  std::function<void(std::unique_ptr<Table>&, const fs::Path& dir)> run;
  // Whole-file rewrites must leave every byte; writes through may leave bytes past the records
  // (and the date of last update), but the same records.
  bool same_bytes;
};

const Case kCases[] = {
    {"pack", [](auto& t, auto&) { t->Pack(); }, true},
    {"zap", [](auto& t, auto&) { t->Zap(); }, true},
    {"add fields",
     [](auto& t, auto&) { AddFields(t, {{.name = "extra", .type = 'N', .width = 4}}, {}); }, true},
    {"create over",
     [](auto& t, const fs::Path& dir) {
       t.reset();
       Table::Create(dir / "t.dbf", std::vector<FieldSpec>{{.name = "x", .type = 'M'}});
     },
     true},
    {"index",
     [](auto&, const fs::Path& dir) {
       index::Tag tag(
           {"other", "name", "", false, false, index::MakeKeySpec(index::KeyType::kCharacter, 6)});
       tag.Build(index::TagBuilder(6));
       const index::Tag* tags[] = {&tag};
       index::WriteCdxFile(dir / "t.cdx", tags);
     },
     true},
    {"append",
     [](auto& t, auto&) {
       t->Append({{Value::Text("dora"), Value::Text("new")}});
     },
     false},
    {"append records",
     [](auto& t, auto&) {
       std::string recs;
       for (const char* n : {"dora", "emil"}) {
         std::string rec = t->BlankRecord();
         t->EncodeField(0, Value::Text(n), rec.data());
         recs += rec;
       }
       t->AppendRecords(recs);
     },
     false},
    {"memo replace, longer",
     [](auto& t, auto&) { t->Put(1, 1, Value::Text(std::string(300, 'x'))); }, false},
    // A different value that fits the old value's blocks, in a write large enough to be torn.
    {"memo replace, in the old blocks",
     [](auto& t, auto&) { t->Put(1, 1, Value::Text(std::string(150, 'b'))); }, false},
    {"memo replace, shorter", [](auto& t, auto&) { t->Put(3, 1, Value::Text("short")); }, false},
};

struct Outcome {
  std::map<std::string, std::string> files;
  std::vector<std::string> rows;
};

class WriteFault : public testing::TestWithParam<std::tuple<Case, Fault>> {};

TEST_P(WriteFault, LeavesTheOldFilesOrTheNew) {
  const auto& [c, fault] = GetParam();
  Outcome done;
  {
    test::TempDir dir;
    auto tab = Fixture(dir.path());
    c.run(tab, dir.path());
    tab.reset();
    done = {Snapshot(dir.path()), Rows(*Table::Open(dir.path() / "t.dbf", OpenMode::kShared))};
  }
  fs::FaultyOs os;
  for (int nth = 1; nth <= 60; ++nth) {
    test::TempDir dir;
    auto tab = Fixture(dir.path());
    const Outcome before{Snapshot(dir.path()), Rows(*tab)};
    int code = 0;
    {
      fs::ScopedOs scoped(os);
      os.Arm(fault, nth);
      try {
        c.run(tab, dir.path());
      } catch (const Error& e) {
        code = e.code();
      }
      tab.reset();
      os.Disarm();
    }
    if (!os.fired()) {
      EXPECT_EQ(code, 0) << c.name;
      return;  // every write has been tried
    }
    SCOPED_TRACE(std::string(c.name) + ", fault at write " + std::to_string(nth));
    const Outcome after{Snapshot(dir.path()),
                        Rows(*Table::Open(dir.path() / "t.dbf", OpenMode::kShared))};
    if (fault == Fault::kCrash) {
      // Killed: nothing could clean up, but each file and the records are the old or the new.
      EXPECT_TRUE(after.rows == before.rows || after.rows == done.rows);
      for (const auto& [name, bytes] : before.files) {
        if (c.same_bytes && after.files.count(name)) {
          const std::string& now = after.files.at(name);
          EXPECT_TRUE(now == bytes || (done.files.count(name) && now == done.files.at(name)))
              << name;
        }
      }
      continue;
    }
    EXPECT_NE(code, 0) << "a failed write was reported as success";
    EXPECT_EQ(after.rows, before.rows);
    EXPECT_EQ(after.files.size(), before.files.size()) << "a file was left behind";
    for (const auto& [name, bytes] : before.files) {
      if (c.same_bytes) {
        EXPECT_TRUE(after.files.count(name) && after.files.at(name) == bytes) << name;
      }
    }
    if (fault == Fault::kRenameFails) return;  // one try
  }
  ADD_FAILURE() << "the operation still faults after 60 writes";
}

const char* const kFaults[] = {"_short", "_full", "_rename", "_crash"};

// Shown as the case it is in test names.
void PrintTo(const std::tuple<Case, Fault>& c, std::ostream* os) {
  *os << std::get<0>(c).name << kFaults[static_cast<int>(std::get<1>(c))];
}

std::string CaseName(const testing::TestParamInfo<std::tuple<Case, Fault>>& info) {
  std::string n = std::string(std::get<0>(info.param).name) +
                  kFaults[static_cast<int>(std::get<1>(info.param))];
  for (char& ch : n) {
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return n;
}

INSTANTIATE_TEST_SUITE_P(Writes, WriteFault,
                         testing::Combine(testing::ValuesIn(kCases),
                                          testing::Values(Fault::kShortWrite, Fault::kDiskFull,
                                                          Fault::kRenameFails, Fault::kCrash)),
                         CaseName);

}  // namespace
}  // namespace velk::engine::dbf
