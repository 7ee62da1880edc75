// A work area's passes over every record of a large table, shared among threads: the fill of
// nulls and the keys of a tag built from a character field. The workers read the records from the
// file (dbf::Table::ReadRecords) and work on copies; only the calling thread writes the table,
// polls the interrupt and touches the session, so what is left is what one thread leaves.

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "engine/session/session.h"
#include "engine/session/work_area.h"
#include "engine/session/work_area_detail.h"
#include "engine/tasks.h"

namespace velk::engine {
namespace {

// The records a thread takes at a time (the held morsels are bounded in bytes too), and the
// fewest records of a table that go the threaded way.
constexpr uint32_t kMorselRows = 4096;
constexpr size_t kMorselBytes = 256 << 10;
constexpr uint32_t kThreadedRecords = 32768;

struct Split {
  size_t workers = 0;
  uint32_t morsel = 0;
  size_t tasks = 0;
};

// How a pass over `count` records of `record_length` bytes is shared; no workers when it stays on
// the calling thread.
Split SplitOf(const Session::TableSplit& asked, uint32_t count, uint32_t record_length) {
  Split s;
  const int threads = TaskThreads(asked.threads);
  const uint32_t from = asked.morsel_rows > 0 ? 2 * asked.morsel_rows : kThreadedRecords;
  if (threads < 2 || count < from) return s;
  s.morsel = asked.morsel_rows > 0
                 ? asked.morsel_rows
                 : static_cast<uint32_t>(std::clamp<size_t>(
                       kMorselBytes / std::max<uint32_t>(record_length, 1), 256, kMorselRows));
  s.tasks = (count + s.morsel - 1) / s.morsel;
  // The calling thread writes or waits: the workers are the other threads.
  s.workers = std::min<size_t>(s.tasks, static_cast<size_t>(threads - 1));
  return s;
}

// One morsel of the fill: its records as the file holds them, then with the codes written into
// their nulls.
struct FillOutput : TaskState {
  std::vector<char> records;
  uint32_t first = 0;  // record number of the morsel's first record
  uint32_t count = 0;
  uint32_t changed = 0;
  uint32_t lo = 0, hi = 0;  // the changed records' span [lo, hi) within the morsel
  bool visible = false;     // a record of it is in scope
  bool untold = false;      // a field whose bytes alone do not tell whether it reads null

  void Clear() {
    records.clear();
    first = count = changed = lo = hi = 0;
    visible = untold = false;
    ClearState();
  }
};

// What the fill tests and writes, the same for every morsel.
struct FillPlan {
  const dbf::Table& table;
  std::span<const std::pair<int, Value>> codes;
  std::vector<session_detail::NullTest> tests;
  const std::string& coded;  // a record holding each code's bytes in its field
  bool hide_deleted;
};

// Tests the morsel's records and writes the codes into their nulls, as the serial fill does
// record by record: a record's nulls are found first, then written. `ask(record, field)` tells
// what the bytes alone do not: 1 null, 0 not, -1 not known here (false: the morsel is left
// half-filled for the caller to read again).
template <typename Ask>
bool FillMorsel(const FillPlan& plan, Ask ask, FillOutput& out) {
  const size_t width = plan.table.record_length();
  std::vector<size_t> nulls;
  for (uint32_t i = 0; i < out.count; ++i) {
    char* rec = out.records.data() + i * width;
    const std::string_view view(rec, width);
    if (plan.hide_deleted && dbf::Table::IsDeleted(view)) continue;
    out.visible = true;
    nulls.clear();
    for (size_t c = 0; c < plan.codes.size(); ++c) {
      const int field = plan.codes[c].first;
      int told = session_detail::NullFromBytes(plan.table, view, field, plan.tests[c]);
      if (told < 0) told = ask(view, field);
      if (told < 0) return false;
      if (told == 1) nulls.push_back(c);
    }
    if (nulls.empty()) continue;
    for (size_t c : nulls) {
      const int field = plan.codes[c].first;
      const dbf::Field& f = plan.table.fields()[static_cast<size_t>(field)];
      plan.table.CopyFieldBytes(field, plan.coded.data() + f.offset, rec);
    }
    if (out.changed == 0) out.lo = i;
    out.hi = i + 1;
    ++out.changed;
  }
  return true;
}

struct NoOutput : TaskState {
  void Clear() { ClearState(); }
};

}  // namespace

bool WorkArea::FillNullsOnThreads(std::span<const std::pair<int, Value>> codes,
                                  const std::string& coded, uint32_t& changed) {
  // The serial fill tells every tag of each write; here no tag may need telling.
  if (!tags_.empty() || !table_->writable() || !table_->Settled()) return false;
  const uint32_t count = table_->RecordCount();
  const uint32_t width = table_->record_length();
  const Split split = SplitOf(session_.table_split(), count, width);
  if (split.workers == 0) return false;
  FillPlan plan{*table_, codes, {}, coded, hide_deleted_};
  for (const auto& [field, code] : codes) {
    plan.tests.push_back(session_detail::NullTestOf(table_->fields()[static_cast<size_t>(field)]));
    if (plan.tests.back() == session_detail::NullTest::kAsk) return false;
  }
  // The workers read apart from the table object, which this thread writes meanwhile (records of
  // morsels the workers are done with).
  const dbf::Table::Reader reader = table_->MakeReader();
  auto read = [&](FillOutput& out) {
    out.records.resize(static_cast<size_t>(out.count) * width);
    reader.Read(out.first, out.count, out.records.data());
  };
  // What the bytes do not tell, a worker leaves to the calling thread, which asks the table.
  auto unknown = [](std::string_view, int) { return -1; };
  auto ask_table = [&](std::string_view rec, int field) {
    return table_->ReadsNull(rec, field) ? 1 : 0;
  };
  uint32_t filled = 0;
  bool visible = false;
  const bool ran = RunTasksPolling<FillOutput>(
      [&] { session_.CheckInterrupt(); }, split.tasks, split.workers, 2 * split.workers,
      [&](size_t, size_t task, const std::atomic<size_t>&, FillOutput& out) {
        out.first = static_cast<uint32_t>(task * split.morsel + 1);
        out.count = std::min<uint32_t>(split.morsel, count - out.first + 1);
        read(out);
        if (!FillMorsel(plan, unknown, out)) {
          // Tested again from the start on the calling thread.
          read(out);
          out.changed = out.lo = out.hi = 0;
          out.visible = false;
          out.untold = true;
        }
      },
      [&](size_t, FillOutput& out) {
        session_.CheckInterrupt();
        if (out.untold) {
          FillMorsel(plan, ask_table, out);
        }
        visible = visible || out.visible;
        if (out.changed == 0) return;
        table_->WriteRecords(out.first + out.lo,
                             std::string_view(out.records.data() + size_t{out.lo} * width,
                                              size_t{out.hi - out.lo} * width));
        filled += out.changed;
      });
  if (!ran) return false;
  changed = filled;
  Place(0);
  bof_ = !visible;
  return true;
}

bool WorkArea::KeysOnThreads(int field, index::TagBuilder& b) {
  if (!table_->Settled()) return false;
  const uint32_t count = table_->RecordCount();
  const uint32_t width = table_->record_length();
  const Split split = SplitOf(session_.table_split(), count, width);
  if (split.workers == 0) return false;
  const size_t length = static_cast<size_t>(b.key_length());
  index::TagBuilder keys(b.key_length());
  keys.Resize(count);
  std::vector<std::vector<char>> buffers(split.workers);
  const dbf::Table& table = *table_;
  // Not interrupted: a tag rebuilt after a change of the table must not be left as it was.
  const bool ran = RunTasksPolling<NoOutput>(
      [] {}, split.tasks, split.workers, 2 * split.workers,
      [&](size_t worker, size_t task, const std::atomic<size_t>&, NoOutput&) {
        const auto first = static_cast<uint32_t>(task * split.morsel + 1);
        const uint32_t n = std::min<uint32_t>(split.morsel, count - first + 1);
        std::vector<char>& buf = buffers[worker];
        buf.resize(static_cast<size_t>(n) * width);
        table.ReadRecords(first, n, buf.data());
        for (uint32_t i = 0; i < n; ++i) {
          const std::string_view rec(buf.data() + static_cast<size_t>(i) * width, width);
          const size_t at = first - 1 + i;
          // A null's key is all zero bytes, as Resize left it.
          if (!table.IsNull(rec, field)) {
            std::memcpy(keys.key_data(at), table.FieldBytes(rec, field).data(), length);
          }
          keys.set_recno(at, first + i);
        }
      },
      [](size_t, NoOutput&) {});
  if (!ran) return false;
  b = std::move(keys);
  return true;
}

}  // namespace velk::engine
