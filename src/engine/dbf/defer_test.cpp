// Deferred writes against writing through: one random sequence of appends, edits, deletions and
// reads run on two copies of a table, one deferring its writes and one writing each at once. Every
// read must agree as it goes, and the files must be the same byte for byte whenever a scope ends.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>

#include "engine/dbf/table.h"
#include "engine/dbf/test_support.h"
#include "engine/error.h"
#include "engine/fs/faulty_os.h"
#include "testing/temp_dir.h"

namespace velk::engine::dbf {
namespace {

std::string ReadAll(const fs::Path& p) {
  std::string bytes(std::filesystem::file_size(p), '\0');
  std::ifstream(p, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

using test_support::ErrorOf;

// Wide enough (about 250 bytes a record) that a few thousand records cross the read window
// many times and the append block a few times; a memo, and a field that takes nulls.
const std::vector<FieldSpec> kFields{
    {.name = "a", .type = 'N', .width = 6},
    {.name = "b", .type = 'C', .width = 200},
    {.name = "c", .type = 'L'},
    {.name = "d", .type = 'D'},
    {.name = "e", .type = 'N', .width = 8, .decimals = 2, .nullable = true},
    {.name = "m", .type = 'M'},
};

class Random {
 public:
  explicit Random(uint64_t seed) : gen_(seed) {}
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(gen_() % n); }
  bool OneIn(uint32_t n) { return Below(n) == 0; }
  // A value for field `f`, now and then one that the field refuses (too wide, a null where none
  // is taken).
  Value For(int f) {
    switch (f) {
      case 0:
        return OneIn(40) ? Value::Int(12345678)
                         : Value::Int(static_cast<int>(Below(199999)) - 99999);
      case 1:
      case 5: {
        std::string s(Below(f == 5 ? 300 : 220), ' ');
        for (char& ch : s) ch = static_cast<char>('a' + Below(26));
        return OneIn(40) ? Value::Null() : Value::Text(s);
      }
      case 2:
        return Value::Logical(OneIn(2));
      case 3:
        return Value::Day(
            Date{JulianDay(1990 + static_cast<int>(Below(30)), 1 + static_cast<int>(Below(12)),
                           1 + static_cast<int>(Below(28)))});
      default:
        return OneIn(5) ? Value::Null()
                        : Value::Num(Number::Exact(static_cast<int>(Below(2000000)) - 999999, 2));
    }
  }

 private:
  std::mt19937_64 gen_;
};

TEST(DbfDeferWrites, ARandomRunLeavesWhatWritingThroughLeaves) {
  test::TempDir dir;
  const fs::Path pa = dir.path() / "deferred.dbf", pb = dir.path() / "through.dbf";
  auto a = Table::Create(pa, kFields);
  auto b = Table::Create(pb, kFields);
  for (Table* t : {a.get(), b.get()}) t->SetLastUpdate(2003, 4, 5);
  const uint32_t per_window = static_cast<uint32_t>(128 * 1024 / a->record_length());
  Random rnd(20261230);

  // Runs `op` on both tables: the same error, or none, from each.
  auto both = [&](const std::function<void(Table&)>& op) {
    const int ea = ErrorOf([&] { op(*a); });
    const int eb = ErrorOf([&] { op(*b); });
    ASSERT_EQ(ea, eb);
    ASSERT_EQ(a->RecordCount(), b->RecordCount());
    ASSERT_EQ(a->editing(), b->editing());
  };
  auto same_record = [&](uint32_t r) {
    ASSERT_EQ(a->Record(r), std::string(b->Record(r))) << "record " << r;
  };
  auto same_field = [&](uint32_t r, int f) {
    ASSERT_EQ(a->Get(r, f).Debug(), b->Get(r, f).Debug()) << "record " << r << " field " << f;
  };
  auto any_record = [&] {
    // Most edits near the end, where the gathered records are; the rest anywhere.
    const uint32_t n = a->RecordCount();
    if (rnd.OneIn(2)) return n - std::min(n - 1, rnd.Below(per_window * 2));
    return 1 + rnd.Below(n);
  };
  auto record_of_values = [&](Table& t, uint32_t seed) {
    std::string rec = t.BlankRecord();
    t.EncodeField(0, Value::Int(static_cast<int>(seed % 99999)), rec.data());
    t.EncodeField(1, Value::Text("bulk " + std::to_string(seed)), rec.data());
    t.EncodeField(4, seed % 3 == 0 ? Value::Null() : Value::Int(seed % 1000), rec.data());
    return rec;
  };
  auto same_files = [&] {
    b->CommitEdit();  // an edit left open by a failing Put; the end of the scope wrote it
    ASSERT_EQ(a->editing(), 0u);
    ASSERT_EQ(a->RecordCount(), b->RecordCount());
    ASSERT_TRUE(ReadAll(a->memo_path()) == ReadAll(b->memo_path())) << "the memo files differ";
    const std::string fa = ReadAll(pa), fb = ReadAll(pb);
    ASSERT_EQ(fa.size(), fb.size());
    if (fa == fb) return;
    size_t at = 0;
    while (fa[at] == fb[at]) ++at;
    FAIL() << "the table files differ at byte " << at << " of " << fa.size();
  };

  for (int i = 1; i <= 300; ++i) b->Append({{Value::Int(i), Value::Text("first")}});
  for (int i = 1; i <= 300; ++i) a->Append({{Value::Int(i), Value::Text("first")}});
  same_files();

  std::optional<DeferWrites> defer(*a);
  std::optional<DeferWrites> inner;
  for (int step = 0; step < 4000; ++step) {
    if (a->RecordCount() == 0) both([&](Table& t) { t.AppendBlank(); });
    const uint32_t op = rnd.Below(100);
    if (op < 12) {  // one record of values, fewer than the fields now and then
      std::vector<Value> values;
      const size_t n = rnd.OneIn(4) ? rnd.Below(6) : 6;
      for (size_t f = 0; f < n; ++f) values.push_back(rnd.For(static_cast<int>(f)));
      both([&](Table& t) { t.Append(values); });
    } else if (op < 18) {  // whole records, a few or a block's worth
      const uint32_t n = rnd.OneIn(10) ? 500 + rnd.Below(2500) : 1 + rnd.Below(40);
      const uint32_t seed = rnd.Below(1u << 30);
      both([&](Table& t) {
        std::string recs;
        for (uint32_t k = 0; k < n; ++k) recs += record_of_values(t, seed + k);
        t.AppendRecords(recs);
      });
    } else if (op < 20) {
      both([&](Table& t) { t.AppendBlank(); });
    } else if (op < 32) {  // a field written at once
      const uint32_t r = any_record();
      const int f = static_cast<int>(rnd.Below(6));
      const Value v = rnd.For(f);
      both([&](Table& t) { t.Put(r, f, v); });
    } else if (op < 48) {  // a record edited in memory; reads of others and appends meanwhile
      const uint32_t r = any_record();
      const int puts = 1 + static_cast<int>(rnd.Below(3));
      std::vector<std::pair<int, Value>> values;
      for (int k = 0; k < puts; ++k) {
        const int f = static_cast<int>(rnd.Below(6));
        values.emplace_back(f, rnd.For(f));
      }
      const uint32_t other = any_record();
      const uint32_t during = rnd.Below(6);  // 0: read another record, 1: append, 2: bytes
      const std::string bytes = "   425";
      both([&](Table& t) {
        t.BeginEdit(r);
        for (size_t k = 0; k < values.size(); ++k) {
          if (k == 1 && during == 0) (void)t.Record(other);
          if (k == 1 && during == 1) t.AppendBlank();
          t.Put(r, values[k].first, values[k].second);
        }
        if (during == 2 && t.editing() == r) t.PutBytesInEdit(0, bytes.data());
        t.CommitEdit();
      });
      same_record(r);
    } else if (op < 54) {
      const uint32_t r = any_record();
      const bool on = !rnd.OneIn(3);
      both([&](Table& t) { t.SetDeleted(r, on); });
    } else if (op < 80) {  // lone reads, of records and of fields
      const uint32_t r = any_record();
      same_record(r);
      same_field(r, static_cast<int>(rnd.Below(6)));
    } else if (op < 86) {  // a run of reads, forward or back, through a window and past it
      const uint32_t n = a->RecordCount();
      const uint32_t len = 1 + rnd.Below(per_window * 2);
      uint32_t r = any_record();
      const bool back = rnd.OneIn(2);
      for (uint32_t k = 0; k < len && r >= 1 && r <= n && !HasFatalFailure(); ++k) {
        same_record(r);
        r = back ? r - 1 : r + 1;
      }
    } else if (op < 88) {  // a sweep that edits records as it reads them, as REPLACE ALL does
      const uint32_t len = 1 + rnd.Below(per_window * 3);
      const uint32_t from = any_record();
      const uint32_t every = 1 + rnd.Below(4);
      const int f = static_cast<int>(rnd.Below(5));
      const Value v = rnd.For(f);
      both([&](Table& t) {
        for (uint32_t r = from; r < from + len && r <= t.RecordCount(); ++r) {
          if (Table::IsDeleted(t.Record(r)) || r % every != 0) continue;
          t.BeginEdit(r);
          t.Put(r, f, v);
          t.CommitEdit();
        }
      });
    } else if (op < 90) {  // a scope within the scope
      if (inner) {
        inner->Finish();
        inner.reset();
      } else {
        inner.emplace(*a);
      }
    } else if (op < 91) {  // the scope ends and another begins
      if (inner) {
        inner->Finish();
        inner.reset();
      }
      defer->Finish();
      defer.reset();
      same_files();
      defer.emplace(*a);
    } else if (op < 93) {
      both([&](Table& t) { t.Refresh(); });
    } else if (op < 94 && rnd.OneIn(4)) {
      both([&](Table& t) { t.Pack(); });
    } else {
      ASSERT_TRUE(a->deferring());
      ASSERT_TRUE(a->mode() == OpenMode::kExclusive);
    }
    if (HasFatalFailure()) return;
  }
  if (inner) inner->Finish();
  inner.reset();
  defer->Finish();
  defer.reset();
  same_files();
  EXPECT_GT(a->RecordCount() * a->record_length(), 3u * 1024 * 1024);

  // What the file holds reads as what the deferring table showed.
  a.reset();
  b.reset();
  auto reopened = Table::Open(pa, OpenMode::kShared);
  auto through = Table::Open(pb, OpenMode::kShared);
  ASSERT_EQ(reopened->RecordCount(), through->RecordCount());
  for (uint32_t r = 1; r <= reopened->RecordCount(); ++r) {
    ASSERT_EQ(reopened->Record(r), std::string(through->Record(r)));
  }
  EXPECT_EQ(ReadAll(pa).back(), '\x1A');
}

// A disk that fills while a block of deferred appends is written: the append that needed the room
// raises and is not made; the file is cut back to the records and the count it held, ending in
// its mark; what was gathered before goes with the next write.
TEST(DbfDeferWrites, AFullDiskLeavesTheFileAndTheCountAsTheyWere) {
  test::TempDir dir;
  const fs::Path p = dir.path() / "t.dbf";
  auto t = Table::Create(p, std::vector<FieldSpec>{{.name = "a", .type = 'N', .width = 8},
                                                   {.name = "b", .width = 200}});
  t->SetLastUpdate(2003, 4, 5);
  t->Append({{Value::Int(0)}});
  const std::string before = ReadAll(p);
  fs::FaultyOs os;
  uint32_t made = 1;
  {
    fs::ScopedOs scoped(os);
    DeferWrites defer(*t);
    os.Arm(fs::FaultyOs::Fault::kShortWrite, 1);
    int error = 0;
    while (error == 0 && made < 20000) {
      error = ErrorOf([&] { t->Append({{Value::Int(made + 1)}}); });
      if (error == 0) ++made;
    }
    ASSERT_EQ(error, kIoError);
    EXPECT_EQ(t->RecordCount(), made);
    EXPECT_TRUE(ReadAll(p) == before);
    os.Disarm();
    defer.Finish();
  }
  EXPECT_EQ(t->RecordCount(), made);
  const std::string after = ReadAll(p);
  EXPECT_EQ(after.size(), t->header_length() + made * t->record_length() + 1);
  EXPECT_EQ(after.back(), '\x1A');
  t.reset();
  auto reopened = Table::Open(p, OpenMode::kShared);
  ASSERT_EQ(reopened->RecordCount(), made);
  EXPECT_EQ(reopened->Get(made, 0), Value::Int(made));
}

}  // namespace
}  // namespace velk::engine::dbf
