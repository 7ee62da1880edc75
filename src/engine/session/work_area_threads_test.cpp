// The passes over whole tables shared among threads leave what one thread leaves: every byte of
// the table and its index file, the count, the pointer; an interrupt and a failed write leave
// whole records, those before the stop filled and those after as they were.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "engine/error.h"
#include "engine/fs/faulty_os.h"
#include "engine/session/session.h"
#include "testing/temp_dir.h"

namespace velk::engine {
namespace {

constexpr uint32_t kRecords = 1000;
constexpr uint32_t kMorsel = 64;
const Session::TableSplit kThreads{.threads = 4, .morsel_rows = kMorsel};
const Session::TableSplit kOneThread{.threads = 1};

std::string FileBytes(const fs::Path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Records(const fs::Path& p) {
  auto t = dbf::Table::Open(p, dbf::OpenMode::kReadOnly);
  std::vector<std::string> out;
  for (uint32_t r = 1; r <= t->RecordCount(); ++r) out.emplace_back(t->Record(r));
  return out;
}

class WorkAreaThreads : public ::testing::Test {
 protected:
  void SetUp() override { s.set_default_dir(dir.path()); }

  fs::Path PathOf(const std::string& name) const { return dir.path() / (name + ".dbf"); }

  // Fields k C(6) NULL, n N(5,1) NULL, m N(3), c C(4) NULL, d D NULL, l L NULL, i I NULL,
  // b B NULL, t T NULL. Nulls of every field in a pattern, records 321-500 (whole morsels) with
  // none, every seventh record deleted, and number bytes that read as null without the flag: "***"
  // in m and garbage in n of a few records, one of them in the last, short morsel.
  void Make(const std::string& name) {
    const std::vector<dbf::FieldSpec> specs{
        {.name = "k", .width = 6, .nullable = true},
        {.name = "n", .type = 'N', .width = 5, .decimals = 1, .nullable = true},
        {.name = "m", .type = 'N', .width = 3},
        {.name = "c", .width = 4, .nullable = true},
        {.name = "d", .type = 'D', .nullable = true},
        {.name = "l", .type = 'L', .nullable = true},
        {.name = "i", .type = 'I', .nullable = true},
        {.name = "b", .type = 'B', .nullable = true},
        {.name = "t", .type = 'T', .nullable = true}};
    auto t = dbf::Table::Create(PathOf(name), specs);
    t->SetLastUpdate(2026, 1, 2);
    const Value null;
    for (uint32_t r = 1; r <= kRecords; ++r) {
      const bool clean = r > 320 && r <= 500;
      auto maybe = [&](uint32_t every, Value v) { return !clean && r % every == 0 ? null : v; };
      const Value row[] = {maybe(11, Value::Text("k" + std::to_string((r * 37) % 97))),
                           maybe(2, Value::Num(*Number::Parse(std::to_string(r % 100) + ".5"))),
                           Value::Int(static_cast<int64_t>(r % 1000)),
                           maybe(3, Value::Text("c" + std::to_string(r % 10))),
                           maybe(5, Value::Day(Date{static_cast<int32_t>(2451545 + r)})),
                           maybe(4, Value::Logical(r % 2 == 0)),
                           maybe(6, Value::Int(static_cast<int64_t>(r))),
                           maybe(9, Value::Num(*Number::Parse("2.25"))),
                           maybe(10, Value::Stamp(DateTime{2451545, 1000}))};
      t->Append(std::span<const Value>(row, std::size(row)));
      if (r % 7 == 0) t->SetDeleted(r, true);
    }
    const uint32_t header = t->header_length(), width = t->record_length();
    const int n_at = t->fields()[1].offset, m_at = t->fields()[2].offset;
    t.reset();
    std::fstream f(PathOf(name), std::ios::in | std::ios::out | std::ios::binary);
    auto put = [&](uint32_t recno, int offset, const char* bytes) {
      f.seekp(static_cast<std::streamoff>(header + uint64_t{recno - 1} * width + offset));
      f.write(bytes, static_cast<std::streamsize>(std::strlen(bytes)));
    };
    for (uint32_t r : {3u, 130u, 131u, 999u}) put(r, m_at, "***");
    for (uint32_t r : {5u, 257u, 997u}) put(r, n_at, "ab.cd");
  }

  WorkArea& Open(const std::string& name) {
    return s.UseFile(PathOf(name),
                     {.mode = dbf::OpenMode::kExclusive, .alias = name, .select = false});
  }

  // The fixture's records as made, and as one thread's fill leaves them.
  std::pair<std::vector<std::string>, std::vector<std::string>> OriginalAndFilled() {
    Make("base");
    Make("filled");
    Fill(Open("filled"), kOneThread);
    s.Close("filled");
    return {Records(PathOf("base")), Records(PathOf("filled"))};
  }

  // Fills the table's nulls as the not-applicable step does, under deferred writes.
  uint32_t Fill(WorkArea& a, const Session::TableSplit& split, bool defer = true) {
    s.set_table_split(split);
    // Field numbers: k 0, n 1, m 2, c 3, d 4, l 5, i 6, b 7, t 8.
    const std::vector<std::pair<int, Value>> codes{{0, Value::Text("none")},
                                                   {1, Value::Num(*Number::Parse("-9.5"))},
                                                   {2, Value::Int(-99)},
                                                   {3, Value::Text("NA")},
                                                   {4, Value::Day(Date{2415021})},
                                                   {5, Value::Logical(false)},
                                                   {6, Value::Int(-1)},
                                                   {7, Value::Int(-2)},
                                                   {8, Value::Stamp(DateTime{2415021, 0})}};
    if (!defer) return a.FillNulls(codes);
    dbf::DeferWrites d(a.table());
    const uint32_t n = a.FillNulls(codes);
    d.Finish();
    return n;
  }

  test::TempDir dir;
  Session s;
};

TEST_F(WorkAreaThreads, FillNullsGivesTheBytesOfOneThread) {
  struct Case {
    const char* what;
    Session::TableSplit split;
    bool hide_deleted;
    bool defer;
  };
  const Case cases[] = {
      {"4 threads", kThreads, false, true},
      {"3 threads, morsels across the clean run", {.threads = 3, .morsel_rows = 100}, false, true},
      {"deleted hidden", kThreads, true, true},
      {"writing through", {.threads = 3, .morsel_rows = 50}, true, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string one = "o" + std::to_string(n), many = "m" + std::to_string(n);
    ++n;
    Make(one);
    Make(many);
    WorkArea& a = Open(one);
    WorkArea& b = Open(many);
    a.SetHideDeleted(c.hide_deleted);
    b.SetHideDeleted(c.hide_deleted);
    a.Go(2);
    b.Go(2);
    const uint32_t filled = Fill(a, kOneThread, c.defer);
    EXPECT_EQ(Fill(b, c.split, c.defer), filled);
    EXPECT_GT(filled, 100u);
    EXPECT_EQ(b.Recno(), a.Recno());
    EXPECT_EQ(b.Eof(), a.Eof());
    EXPECT_EQ(b.Bof(), a.Bof());
    // The codes went in: the garbage number bytes read as the code.
    b.Go(997);
    EXPECT_EQ(b.Get("n").Debug(), "-9.5");
    b.Go(130);
    EXPECT_EQ(b.Get("m").Debug(), "-99");
    s.Close(one);
    s.Close(many);
    EXPECT_EQ(FileBytes(PathOf(many)), FileBytes(PathOf(one)));
  }
  // Every record deleted and hidden: nothing in scope, as one thread leaves it.
  Make("gone");
  {
    auto t = dbf::Table::Open(PathOf("gone"), dbf::OpenMode::kExclusive);
    for (uint32_t r = 1; r <= kRecords; ++r) t->SetDeleted(r, true);
  }
  WorkArea& a = Open("gone");
  a.SetHideDeleted(true);
  EXPECT_EQ(Fill(a, kThreads), 0u);
  EXPECT_TRUE(a.Eof());
  EXPECT_TRUE(a.Bof());
}

TEST_F(WorkAreaThreads, TagKeysGiveTheIndexFileOfOneThread) {
  Make("keys");
  WorkArea& a = Open("keys");
  for (const bool descending : {false, true}) {
    SCOPED_TRACE(descending ? "descending" : "ascending");
    s.set_table_split(kOneThread);
    a.IndexOn("k", "k", descending);
    const std::string one = FileBytes(dir.path() / "keys.cdx");
    std::vector<uint32_t> order;
    for (a.GoTop(); !a.Eof(); a.Skip()) order.push_back(a.Recno());
    s.set_table_split(kThreads);
    a.IndexOn("k", "k", descending);
    EXPECT_EQ(FileBytes(dir.path() / "keys.cdx"), one);
    std::vector<uint32_t> threaded;
    for (a.GoTop(); !a.Eof(); a.Skip()) threaded.push_back(a.Recno());
    EXPECT_EQ(threaded, order);
    ASSERT_EQ(order.size(), kRecords);
  }
}

// Whether `got` is `filled` up to some record and `original` after it; that record, or -1.
int StopsAt(const std::vector<std::string>& got, const std::vector<std::string>& filled,
            const std::vector<std::string>& original) {
  if (got.size() != filled.size() || got.size() != original.size()) return -1;
  size_t k = 0;
  while (k < got.size() && got[k] == filled[k]) ++k;
  for (size_t r = k; r < got.size(); ++r) {
    if (got[r] != original[r]) return -1;
  }
  return static_cast<int>(k);
}

TEST_F(WorkAreaThreads, AnInterruptLeavesTheMorselsBeforeItFilled) {
  const auto [original, filled] = OriginalAndFilled();
  Make("stop");
  WorkArea& a = Open("stop");
  int polls = 0;
  s.set_interrupt([&] { return ++polls >= 4; });
  try {
    Fill(a, kThreads);
    FAIL() << "not interrupted";
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), kInterrupted);
  }
  s.set_interrupt({});
  s.Close("stop");
  const int k = StopsAt(Records(PathOf("stop")), filled, original);
  EXPECT_GE(k, 0);
  EXPECT_LT(k, static_cast<int>(kRecords));
  // The work goes on from there to what one thread leaves.
  WorkArea& again = Open("stop");
  Fill(again, kThreads);
  s.Close("stop");
  EXPECT_EQ(Records(PathOf("stop")), filled);
}

TEST_F(WorkAreaThreads, AFailedWriteRaisesAndLeavesTheRecordsAfterItAsTheyWere) {
  const auto [original, filled] = OriginalAndFilled();
  Make("torn");
  WorkArea& a = Open("torn");
  fs::FaultyOs os;
  {
    fs::ScopedOs scoped(os);
    // The first morsel's records, the header's date, then the second morsel's records: torn.
    os.Arm(fs::FaultyOs::Fault::kCrash, 3);
    EXPECT_NE(0, [&] {
      try {
        Fill(a, kThreads);
      } catch (const Error& e) {
        return e.code();
      }
      return 0;
    }());
    EXPECT_TRUE(os.fired());
    os.Disarm();
    s.Close("torn");
  }
  const std::vector<std::string> got = Records(PathOf("torn"));
  ASSERT_EQ(got.size(), original.size());
  for (uint32_t r = 0; r < kMorsel; ++r) EXPECT_EQ(got[r], filled[r]) << r + 1;
  for (uint32_t r = 2 * kMorsel; r < kRecords; ++r) EXPECT_EQ(got[r], original[r]) << r + 1;
}

}  // namespace
}  // namespace velk::engine
