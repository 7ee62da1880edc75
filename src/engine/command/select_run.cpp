// Execution of a planned SELECT: hash tables built once over each joined table, then one pass
// over the driving table in physical order, each combination extended join by join, depth first,
// so that rows come out in driving-table order and, within one driving row, in each joined table's
// physical order. Output rows stream into the result unless DISTINCT, UNION, GROUP BY or ORDER BY
// need them all first; then only the output rows are kept.
//
// Over large tables the work is shared among threads without changing a byte of what comes out:
// the joined tables are built each on a thread of its own, and the driving table is cut into
// runs of records (morsels) that threads take in turn, each with a plan of its own (its join
// context and bound expressions; the hash tables are shared, read only). This thread takes the
// morsels' rows in the order of the morsels, so that they reach the result (and its duplicate
// removal, grouping and sort) as one thread would have produced them; it alone polls the
// interrupt. A failure of a task is raised as one thread would have raised it: that of the first
// task in order, the tasks after it stopped. A task whose rows fill their room hands them over
// and goes on, so that a join that multiplies its rows holds few at a time. A member that reads a
// program variable stays on this thread (the program's resolver is called where the command
// runs), and so does everything when the system gives no thread.

#include "engine/command/select_run.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <numeric>

#include "engine/bytes.h"
#include "engine/command/command.h"
#include "engine/command/key_index.h"
#include "engine/command/result_table.h"
#include "engine/command/row_key.h"
#include "engine/command/select_plan.h"
#include "engine/command/select_tasks.h"
#include "engine/dbf/copy.h"
#include "engine/error.h"
#include "engine/expr/compare.h"

namespace velk::engine::command {

namespace {

constexpr uint32_t kPollEvery = 4096;
// Driving records a thread takes at a time, and the fewest records a SELECT must read before
// threads pay for their start.
constexpr uint32_t kMorselRows = 4096;
constexpr size_t kMorselBytes = 64 << 10;
// The rows a task holds at most before it hands them over, at least (a join that multiplies its
// driving records makes many more rows than a morsel's worth); four rows a record of a morsel of
// wide rows.
constexpr size_t kHeldBytes = 4 * kMorselBytes;
constexpr uint64_t kParallelRecords = 32768;
// The tasks a worker may have run ahead of the one the calling thread takes next: room for the
// workers to go on while that thread writes a block of rows (1 MB, every sixteen morsels or so).
constexpr size_t kAheadPerWorker = 4;
// From this many large joined tables on, each is built on a thread of its own.
constexpr size_t kTablesOnThreads = 4;

// One thread's share of a SELECT: the plan it evaluates (its own, or the plan itself on this
// thread), the plan whose hash tables it probes, and its buffers. On cache lines of its own: its
// thread writes it row after row, next to the other threads' lanes.
struct alignas(64) Lane {
  CorePlan* core = nullptr;
  CorePlan* built = nullptr;
  bool main = true;  // polls the interrupt
  size_t task = 0;
  const std::atomic<size_t>* stop_at = nullptr;  // tasks from this one on stop
  uint64_t ticks = 0;
  std::string key;
  std::string record;
  std::vector<char> read;  // records of the current morsel, a chunk at a time (Scan)
  TaskOutput* out = nullptr;
  size_t held = 0;  // out's rows are handed over once they reach this many bytes
};

bool TestAll(std::vector<Condition>& conds, JoinContext& ctx) {
  for (auto& c : conds) {
    if (!c.Test(ctx)) return false;
  }
  return true;
}

// Adds the fields `e` reads to `needed`; clears `row_only` when `e` reads anything but the rows
// (a program variable: the program's resolver is called on this thread only).
void CollectFields(const expr::Expression& e, std::vector<std::vector<int>>& needed,
                   bool& row_only) {
  for (expr::FieldHandle h : e.fields()) {
    needed[JoinContext::TableOf(h)].push_back(JoinContext::FieldOf(h));
  }
  if (row_only) {
    row_only = e.OutsideRow(0, [](expr::FieldHandle) { return expr::AreaHandle{0}; }).empty();
  }
}

// Types whose values Table::Get decodes from the record's bytes alone.
bool DecodesAlone(char type) {
  switch (type) {
    case dbf::type::kCharacter:
    case dbf::type::kVarchar:
    case dbf::type::kVarbinary:
    case dbf::type::kNumeric:
    case dbf::type::kFloat:
    case dbf::type::kLogical:
    case dbf::type::kDate:
    case dbf::type::kInteger:
    case dbf::type::kDouble:
    case dbf::type::kCurrency:
    case dbf::type::kDateTime:
      return true;
    default:
      return false;
  }
}

// The stored part of each joined table: the fields read once the table is built, and the null
// flags after the last field.
void PlanSegments(CorePlan& core) {
  JoinContext& ctx = *core.ctx;
  std::vector<std::vector<int>> needed(ctx.size());
  bool row_only = true;
  auto collect = [&](const std::vector<expr::Expression>& v) {
    for (const auto& e : v) CollectFields(e, needed, row_only);
  };
  auto collect_conditions = [&](const std::vector<Condition>& v) {
    for (const auto& c : v) CollectFields(c.general, needed, row_only);
  };
  for (const Level& l : core.levels) {
    collect(l.probe_keys);
    collect_conditions(l.pre);
    collect_conditions(l.residual);
    collect_conditions(l.after);
  }
  for (const OutColumn& c : core.columns) {
    if (c.value) CollectFields(*c.value, needed, row_only);
  }
  collect(core.group_keys);
  collect(core.hidden_keys);
  // What the builds read besides, for the check of the fields' types only.
  std::vector<std::vector<int>> read = needed;
  for (const Level& l : core.levels) {
    for (const auto& e : l.build_keys) CollectFields(e, read, row_only);
    for (const auto& c : l.build_filters) CollectFields(c.general, read, row_only);
  }
  core.pure_reads = row_only;
  for (size_t t = 0; t < ctx.size(); ++t) {
    for (int f : read[t]) {
      if (!DecodesAlone(ctx.slot(t).table->fields()[static_cast<size_t>(f)].type)) {
        core.pure_reads = false;
      }
    }
  }
  for (size_t t = 1; t < ctx.size(); ++t) {
    Level& level = core.levels[t];
    const dbf::Table& table = *ctx.slot(t).table;
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    uint32_t fields_end = 1;
    for (const dbf::Field& f : table.fields()) {
      fields_end = std::max(fields_end, static_cast<uint32_t>(f.offset + f.width));
    }
    for (int f : needed[t]) {
      const dbf::Field& fd = table.fields()[static_cast<size_t>(f)];
      ranges.emplace_back(static_cast<uint32_t>(fd.offset),
                          static_cast<uint32_t>(fd.offset + fd.width));
    }
    if (fields_end < table.record_length()) ranges.emplace_back(fields_end, table.record_length());
    std::sort(ranges.begin(), ranges.end());
    uint32_t start = 0;
    for (const auto& [from, to] : ranges) {
      if (!level.segments.empty()) {
        Segment& last = level.segments.back();
        if (from <= last.offset + last.length) {
          uint32_t end = std::max(last.offset + last.length, to);
          start += end - (last.offset + last.length);
          last.length = end - last.offset;
          continue;
        }
      }
      level.segments.push_back({from, to - from, start});
      start += to - from;
    }
    level.row_bytes = start;
    level.scratch.assign(table.record_length(), ' ');
  }
}

// What the build of a joined table makes of its current record (the slot's): kept under the key
// (the filters pass, no key part is null), left out, or the end of building from bytes (a key
// part not in the engine's own form: the table must be built with its general keys).
enum class Keyed { kKept, kLeftOut, kNotOwn };

Keyed KeyRecord(Level& level, JoinContext& ctx, std::string& key) {
  if (!TestAll(level.build_filters, ctx)) return Keyed::kLeftOut;
  bool usable = true;
  if (level.byte_key) {
    bool own = true;
    usable = BuildKeyBytes(*level.byte_key, ctx, key, own);
    if (!own) return Keyed::kNotOwn;
  } else {
    key.clear();
    for (auto& k : level.build_keys) usable = AppendKey(k.Evaluate(), key) && usable;
  }
  return usable ? Keyed::kKept : Keyed::kLeftOut;
}

// Adds the stored part of record `rec` (the segments of `built`) as the next row, chained under
// `key` (or with every row, for a join without an equality).
void AddRow(const Level& built, std::string_view rec, std::string_view key,
            std::vector<char>& store, std::vector<uint32_t>& next, KeyIndex& index, Chain& all) {
  const uint32_t row = static_cast<uint32_t>(next.size());
  const size_t at = store.size();
  store.resize(at + built.row_bytes);
  for (const Segment& s : built.segments) {
    bytes::CopySmall(store.data() + at + s.start, rec.data() + s.offset, s.length);
  }
  next.push_back(kNoRow);
  Chain* chain = built.build_keys.empty() ? &all : &index.Insert(key);
  if (chain->head == kNoRow) {
    *chain = {row, row};
    return;
  }
  next[chain->tail] = row;
  chain->tail = row;
}

class Runner {
 public:
  Runner(Session& session, SelectPlan& plan) : session_(session), plan_(plan) {}

  Result Run();

 private:
  void Build(Lane& lane, CorePlan& core, size_t t);
  // The table built again from nothing with the level's general keys (a key it cannot take as
  // bytes was met).
  void BuildWithGeneralKeys(Lane& lane, CorePlan& core, size_t t);
  // One pass of Build; false when it met a key it cannot take as bytes (then it must run again
  // with the level's general keys).
  bool BuildPass(Lane& lane, CorePlan& core, size_t t);
  // Keys and stores records [first, first + count) of joined table `t` of `core` (the lane's own
  // plan, or the plan itself), as `built` stores its rows, into the given rows, index and chains
  // (the level's own, or a morsel's); false as for BuildPass.
  bool BuildRows(Lane& lane, CorePlan& core, const Level& built, size_t t, uint32_t first,
                 uint32_t count, bool chunked, std::vector<char>& store,
                 std::vector<uint32_t>& next, KeyIndex& index, Chain& all);
  // Calls `fn(record)` for records [first, first + count) of `table` but the deleted ones, a
  // tick each, until `fn` gives false (then false). On this thread through the table's read
  // window; `chunked`, a chunk at a time into the lane's buffer, which leaves the table alone
  // for the other threads that read it.
  template <typename Fn>
  bool Scan(Lane& lane, dbf::Table& table, uint32_t first, uint32_t count, bool chunked, Fn fn);
  // Builds every joined table of every member, on threads when they are large.
  void BuildAll();
  // Builds large joined table `t` of member `c` from morsels that threads read, filter, key and
  // index; this thread joins their parts in order (a plain append while the keys ascend).
  void BuildParallel(size_t c, size_t t);
  // Makes the plans of `workers` other threads; false when a plan does not match this one.
  bool MakeLanePlans(size_t workers);
  // Lanes over the plans of the other threads for member `c`, probing this plan's hash tables.
  std::vector<Lane> MakeLanes(size_t c, size_t workers);
  // The result columns of `core` that copy their field's bytes.
  void PlanCopies(CorePlan& core);
  // Drives records [first, first + count) of the driving table (Scan's `chunked`).
  void Drive(Lane& lane, uint32_t first, uint32_t count, bool chunked);
  // The same on threads, each with a plan of its own; false when this member cannot go so.
  bool DriveParallel(size_t c);
  void Descend(Lane& lane, size_t i);
  void Emit(Lane& lane);
  void Group(Lane& lane);
  void Tick(Lane& lane) {
    if (++lane.ticks % kPollEvery != 0) return;
    if (lane.main) session_.CheckInterrupt();
    if (lane.stop_at != nullptr && lane.task >= lane.stop_at->load(std::memory_order_relaxed)) {
      throw Stopped{};
    }
  }
  // Writes or keeps one encoded row, or one row of values (values_, memo results).
  void Sink(std::string_view record, const Value* hidden);
  void Finish();
  // Driving records a task takes: its rows are held until this thread takes them, so a task of
  // wide rows takes fewer.
  uint32_t Morsel(size_t row_bytes) const {
    if (plan_.morsel_rows > 0) return plan_.morsel_rows;
    return static_cast<uint32_t>(
        std::clamp<size_t>(kMorselBytes / std::max<size_t>(row_bytes, 1), 256, kMorselRows));
  }
  // The fewest records of a table that go the parallel way.
  uint64_t ParallelFrom() const {
    return plan_.morsel_rows > 0 ? 2ull * plan_.morsel_rows : kParallelRecords;
  }

  Session& session_;
  SelectPlan& plan_;
  std::unique_ptr<ResultTable> out_;
  bool buffered_ = false;
  bool dedupe_ = false;  // the current member's rows are deduplicated (against seen_)
  std::vector<Value> values_;
  std::string key_;
  // Per result column of the current core: the source field whose bytes it copies, when it may.
  std::vector<std::optional<FieldAt>> copies_;
  // Plans of the other threads, made when a member first drives on threads.
  std::vector<SelectPlan> lane_plans_;
  // Buffered rows: encoded records (raw) or values, and the values of hidden sort keys.
  std::vector<char> rows_;
  std::vector<std::vector<Value>> value_rows_;
  std::vector<Value> hidden_;
  uint32_t row_count_ = 0;
  KeyIndex seen_;  // the rows kept so far, by their bytes (a chain's head set once kept)
  // Groups of the current SELECT, in order of first appearance.
  struct GroupRow {
    std::vector<Value> values;
    std::vector<int64_t> counts;
  };
  KeyIndex group_index_;  // a group's key to its number in groups_ (the chain's head)
  std::vector<GroupRow> groups_;
};

void Runner::Build(Lane& lane, CorePlan& core, size_t t) {
  if (!BuildPass(lane, core, t)) BuildWithGeneralKeys(lane, core, t);
}

void Runner::BuildWithGeneralKeys(Lane& lane, CorePlan& core, size_t t) {
  Level& level = core.levels[t];
  level.byte_key.reset();
  level.store.clear();
  level.next.clear();
  level.index.Clear();
  level.all = {};
  BuildPass(lane, core, t);
}

// Room for every record at once: growing by doubling would hold the old and the new buffer
// together at the peak. Pages the filters leave unused are never touched, so cost no memory.
void ReserveRows(Level& level, uint32_t n) {
  if (!level.build_keys.empty()) level.index.Reserve(n);
  level.store.reserve(static_cast<size_t>(n) * level.row_bytes);
  level.next.reserve(n);
}

bool Runner::BuildPass(Lane& lane, CorePlan& core, size_t t) {
  Level& level = core.levels[t];
  const uint32_t n = core.ctx->slot(t).table->RecordCount();
  ReserveRows(level, n);
  return BuildRows(lane, core, level, t, 1, n, false, level.store, level.next, level.index,
                   level.all);
}

template <typename Fn>
bool Runner::Scan(Lane& lane, dbf::Table& table, uint32_t first, uint32_t count, bool chunked,
                  Fn fn) {
  const size_t len = table.record_length();
  // About what the table's own read window holds.
  const uint32_t chunk = static_cast<uint32_t>(std::max<size_t>(1, (64 << 10) / len));
  for (uint32_t r = 0; r < count; ++r) {
    Tick(lane);
    std::string_view rec;
    if (chunked) {
      if (r % chunk == 0) {
        const uint32_t n = std::min(chunk, count - r);
        lane.read.resize(static_cast<size_t>(n) * len);
        table.ReadRecords(first + r, n, lane.read.data());
      }
      rec = std::string_view(lane.read.data() + (r % chunk) * len, len);
    } else {
      rec = table.Record(first + r);
    }
    if (dbf::Table::IsDeleted(rec)) continue;
    if (!fn(rec)) return false;
  }
  return true;
}

bool Runner::BuildRows(Lane& lane, CorePlan& core, const Level& built, size_t t, uint32_t first,
                       uint32_t count, bool chunked, std::vector<char>& store,
                       std::vector<uint32_t>& next, KeyIndex& index, Chain& all) {
  Level& level = core.levels[t];
  JoinContext& ctx = *core.ctx;
  JoinContext::Slot& slot = ctx.slot(t);
  return Scan(lane, *slot.table, first, count, chunked, [&](std::string_view rec) {
    slot.record = rec;
    const Keyed keyed = KeyRecord(level, ctx, lane.key);
    if (keyed == Keyed::kKept) AddRow(built, rec, lane.key, store, next, index, all);
    return keyed != Keyed::kNotOwn;
  });
}

void Runner::BuildAll() {
  // Every joined table of every member, in the order one thread builds them.
  struct Job {
    size_t core, table;
    bool large;
  };
  std::vector<Job> builds;
  size_t large = 0;
  bool pure = true;
  for (size_t c = 0; c < plan_.cores.size(); ++c) {
    CorePlan& core = plan_.cores[c];
    PlanSegments(core);
    pure = pure && core.pure_reads;
    for (size_t t = 1; t < core.ctx->size(); ++t) {
      const bool big = core.ctx->slot(t).table->RecordCount() >= ParallelFrom();
      builds.push_back({c, t, big});
      if (big) ++large;
    }
  }
  Lane lane;
  auto here = [&] {
    for (const Job& b : builds) Build(lane, plan_.cores[b.core], b.table);
  };
  if (plan_.threads < 2 || !pure || large == 0) return here();
  // A few large tables are each built by all the threads in turn.
  if (large < kTablesOnThreads) {
    for (const Job& b : builds) {
      if (b.large && plan_.replan && plan_.cores[b.core].ctx->slot(b.table).table->Settled()) {
        BuildParallel(b.core, b.table);
      } else {
        Build(lane, plan_.cores[b.core], b.table);
      }
    }
    return;
  }
  // Each table is read and built by one thread, in a plan of that thread's own and into buffers
  // of its own (threads writing next to one another, in one join context or in neighbouring
  // levels, would share cache lines record after record); this thread then takes the buffers
  // into the table's level. A table that two members join (a union) is read by one thread at a
  // time, so those go one after another.
  std::vector<const dbf::Table*> tables;
  for (const Job& b : builds) tables.push_back(plan_.cores[b.core].ctx->slot(b.table).table);
  std::sort(tables.begin(), tables.end());
  if (std::adjacent_find(tables.begin(), tables.end()) != tables.end()) return here();
  const size_t workers = std::min<size_t>(builds.size(), static_cast<size_t>(plan_.threads));
  if (!MakeLanePlans(workers)) return here();
  std::vector<std::vector<Lane>> lanes(plan_.cores.size());
  for (const Job& b : builds) {
    if (lanes[b.core].empty()) lanes[b.core] = MakeLanes(b.core, workers);
  }
  std::vector<size_t> not_own;
  const bool ran = RunTasks(
      session_, builds.size(), workers, builds.size(),
      [&](size_t worker, size_t task, const std::atomic<size_t>& stop_at, TaskOutput& out) {
        const Job& b = builds[task];
        Lane& own = lanes[b.core][worker];
        own.task = task;
        own.stop_at = &stop_at;
        const Level& level = plan_.cores[b.core].levels[b.table];
        dbf::Table& table = *plan_.cores[b.core].ctx->slot(b.table).table;
        const uint32_t n = table.RecordCount();
        out.rows.reserve(static_cast<size_t>(n) * level.row_bytes);
        out.next.reserve(n);
        if (!level.build_keys.empty()) out.index.Reserve(n);
        out.not_own = !BuildRows(own, *own.core, level, b.table, 1, n, table.Settled(), out.rows,
                                 out.next, out.index, out.all);
      },
      [&](size_t task, TaskOutput& out) {
        if (out.not_own) return not_own.push_back(task);
        Level& level = plan_.cores[builds[task].core].levels[builds[task].table];
        level.store.swap(out.rows);
        level.next.swap(out.next);
        std::swap(level.index, out.index);
        level.all = out.all;
      });
  if (!ran) return here();
  // A key not in the engine's own form: the table again with the general keys, as one thread
  // does.
  for (size_t task : not_own) {
    BuildWithGeneralKeys(lane, plan_.cores[builds[task].core], builds[task].table);
  }
}

bool Runner::MakeLanePlans(size_t workers) {
  while (lane_plans_.size() < workers) {
    lane_plans_.push_back(plan_.replan());
    const SelectPlan& p = lane_plans_.back();
    bool same = p.cores.size() == plan_.cores.size();
    for (size_t c = 0; same && c < p.cores.size(); ++c) {
      same = p.cores[c].ctx->size() == plan_.cores[c].ctx->size() &&
             p.cores[c].columns.size() == plan_.cores[c].columns.size();
    }
    if (!same) {
      lane_plans_.clear();
      return false;
    }
  }
  return true;
}

std::vector<Lane> Runner::MakeLanes(size_t c, size_t workers) {
  CorePlan& core = plan_.cores[c];
  std::vector<Lane> lanes(workers);
  for (size_t w = 0; w < workers; ++w) {
    CorePlan& own = lane_plans_[w].cores[c];
    for (size_t t = 1; t < own.levels.size(); ++t) {
      own.levels[t].scratch = core.levels[t].scratch;
      own.levels[t].hint = kNoEntry;
      // A build that fell back to the general keys does so for every thread.
      if (!core.levels[t].byte_key) own.levels[t].byte_key.reset();
    }
    Lane& lane = lanes[w];
    lane.core = &own;
    lane.built = &core;
    lane.main = false;
    if (out_) lane.record = out_->blank_record();
  }
  return lanes;
}

void Runner::BuildParallel(size_t c, size_t t) {
  CorePlan& core = plan_.cores[c];
  Level& level = core.levels[t];
  const uint32_t n = core.ctx->slot(t).table->RecordCount();
  const uint32_t morsel = Morsel(level.row_bytes);
  const size_t tasks = (static_cast<size_t>(n) + morsel - 1) / morsel;
  const size_t workers = std::min<size_t>(tasks, static_cast<size_t>(plan_.threads - 1));
  Lane lane;
  if (workers < 1 || tasks < 2 || !MakeLanePlans(workers)) return Build(lane, core, t);
  std::vector<Lane> lanes = MakeLanes(c, workers);
  ReserveRows(level, n);
  bool not_own = false;
  // Puts chain `from` of a part, its rows moved on by `offset`, at the end of chain `to`.
  auto link = [&](Chain& to, const Chain& from, uint32_t offset) {
    if (from.head == kNoRow) return;
    if (to.head == kNoRow) {
      to = {from.head + offset, from.tail + offset};
      return;
    }
    level.next[to.tail] = from.head + offset;
    to.tail = from.tail + offset;
  };
  const bool ran = RunTasks(
      session_, tasks, workers, kAheadPerWorker * workers,
      [&](size_t worker, size_t task, const std::atomic<size_t>& stop_at, TaskOutput& out) {
        Lane& own = lanes[worker];
        own.task = task;
        own.stop_at = &stop_at;
        const uint32_t first = static_cast<uint32_t>(task * morsel) + 1;
        const uint32_t count = std::min(morsel, n - first + 1);
        out.rows.reserve(static_cast<size_t>(count) * level.row_bytes);
        if (!level.build_keys.empty()) out.index.Reserve(count);
        out.not_own = !BuildRows(own, *own.core, level, t, first, count, true, out.rows, out.next,
                                 out.index, out.all);
        out.count = static_cast<uint32_t>(out.next.size());
      },
      [&](size_t, TaskOutput& out) {
        not_own = not_own || out.not_own;
        if (not_own) return;
        const uint32_t offset = static_cast<uint32_t>(level.next.size());
        level.store.insert(level.store.end(), out.rows.begin(), out.rows.end());
        for (uint32_t r : out.next) level.next.push_back(r == kNoRow ? kNoRow : r + offset);
        if (level.build_keys.empty()) return link(level.all, out.all, offset);
        if (level.index.AppendSorted(out.index, offset)) return;
        // Keys out of order, or a key the part shares with an earlier one: entry by entry, as
        // the rows' own inserts would have gone.
        for (uint32_t e = 0; e < out.index.size(); ++e) {
          link(level.index.Insert(out.index.KeyOf(e)), out.index.ChainOf(e), offset);
        }
      });
  if (!ran) return Build(lane, core, t);
  // A key not in the engine's own form: the whole table again with the general keys, as one
  // thread does.
  if (not_own) BuildWithGeneralKeys(lane, core, t);
}

void Runner::Descend(Lane& lane, size_t i) {
  CorePlan& core = *lane.core;
  if (i == core.levels.size()) {
    Tick(lane);
    Emit(lane);
    return;
  }
  Level& level = core.levels[i];
  const Level& built = lane.built->levels[i];
  JoinContext& ctx = *core.ctx;
  JoinContext::Slot& slot = ctx.slot(i);
  bool matched = false;
  if (TestAll(level.pre, ctx)) {
    uint32_t row = kNoRow;
    if (level.build_keys.empty()) {
      row = built.all.head;
    } else {
      bool usable = true;
      if (level.byte_key) {
        usable = ProbeKeyBytes(*level.byte_key, ctx, lane.key);
      } else {
        lane.key.clear();
        for (auto& k : level.probe_keys) usable = AppendKey(k.Evaluate(), lane.key) && usable;
      }
      if (usable) {
        if (const Chain* c = built.index.Find(lane.key, level.hint)) row = c->head;
      }
    }
    for (; row != kNoRow; row = built.next[row]) {
      const char* stored = built.store.data() + static_cast<size_t>(row) * built.row_bytes;
      for (const Segment& s : built.segments) {
        bytes::CopySmall(level.scratch.data() + s.offset, stored + s.start, s.length);
      }
      slot.record = level.scratch;
      if (!TestAll(level.residual, ctx)) continue;
      matched = true;
      if (TestAll(level.after, ctx)) Descend(lane, i + 1);
    }
  }
  if (!matched && level.left) {
    slot.null_side = true;
    if (TestAll(level.after, ctx)) Descend(lane, i + 1);
    slot.null_side = false;
  }
}

void Runner::Drive(Lane& lane, uint32_t first, uint32_t count, bool chunked) {
  CorePlan& core = *lane.core;
  JoinContext::Slot& slot = core.ctx->slot(0);
  Scan(lane, *slot.table, first, count, chunked, [&](std::string_view rec) {
    slot.record = rec;
    if (TestAll(core.levels[0].after, *core.ctx)) Descend(lane, 1);
    return true;
  });
}

bool Runner::DriveParallel(size_t c) {
  CorePlan& core = plan_.cores[c];
  const dbf::Table& driving = *core.ctx->slot(0).table;
  const uint32_t n = driving.RecordCount();
  const uint32_t morsel = Morsel(out_->table().record_length());
  const size_t tasks = (static_cast<size_t>(n) + morsel - 1) / morsel;
  if (plan_.threads < 2 || !plan_.replan || !out_->raw() || core.grouped || !core.pure_reads ||
      tasks < 2 || n < ParallelFrom() || !driving.Settled()) {
    return false;
  }
  // This thread takes the rows and writes them; the others drive.
  const size_t workers = std::min<size_t>(tasks, static_cast<size_t>(plan_.threads - 1));
  if (workers < 1 || !MakeLanePlans(workers)) return false;
  std::vector<Lane> lanes = MakeLanes(c, workers);
  const size_t nh = core.hidden_keys.size();
  const size_t len = out_->table().record_length();
  return RunTasks(
      session_, tasks, workers, kAheadPerWorker * workers,
      [&](size_t worker, size_t task, const std::atomic<size_t>& stop_at, TaskOutput& out) {
        Lane& lane = lanes[worker];
        lane.task = task;
        lane.stop_at = &stop_at;
        lane.out = &out;
        const uint32_t first = static_cast<uint32_t>(task * morsel) + 1;
        const uint32_t count = std::min(morsel, n - first + 1);
        // About a row a driving record; room taken once rather than by doubling.
        out.rows.reserve(static_cast<size_t>(count) * lane.record.size());
        lane.held = std::max(kHeldBytes, 4 * static_cast<size_t>(count) * lane.record.size());
        Drive(lane, first, count, true);
      },
      [&](size_t, TaskOutput& out) {
        if (!buffered_) {
          session_.CheckInterrupt();
          out_->WriteBlock(std::string_view(out.rows.data(), out.rows.size()), out.count);
          row_count_ += out.count;
          return;
        }
        for (uint32_t r = 0; r < out.count; ++r) {
          if ((r + 1) % kPollEvery == 0) session_.CheckInterrupt();
          Sink(std::string_view(out.rows.data() + r * len, len),
               nh > 0 ? out.hidden.data() + r * nh : nullptr);
        }
      });
}

void Runner::Emit(Lane& lane) {
  CorePlan& core = *lane.core;
  if (core.grouped) return Group(lane);
  std::vector<Value> keys;
  if (!core.hidden_keys.empty()) {
    for (auto& h : core.hidden_keys) keys.push_back(h.Evaluate());
  }
  dbf::Table& t = out_->table();
  std::string& record = lane.record;
  if (out_->raw()) {
    for (size_t k = 0; k < core.columns.size(); ++k) {
      if (const std::optional<FieldAt>& at = copies_[k]) {
        const JoinContext::Slot& s = core.ctx->slot(at->table);
        // A field of a join's null side, or whose null flag is set, reads as null.
        if (s.null_side || (at->f->null_bit >= 0 && s.table->IsNull(s.record, at->field))) {
          t.EncodeField(static_cast<int>(k), Value(), record.data());
          continue;
        }
        const char* p = s.record.data() + at->f->offset;
        if (dbf::IsOwnForm(*at->f, p)) {
          t.CopyFieldBytes(static_cast<int>(k), p, record.data());
          continue;
        }
      }
      t.EncodeField(static_cast<int>(k), core.columns[k].value->Evaluate(), record.data());
    }
  } else {
    for (size_t k = 0; k < core.columns.size(); ++k) values_[k] = core.columns[k].value->Evaluate();
  }
  if (TaskOutput* out = lane.out) {
    out->rows.insert(out->rows.end(), record.begin(), record.end());
    for (Value& v : keys) out->hidden.push_back(std::move(v));
    ++out->count;
    if (out->rows.size() >= lane.held) out->hand_over();
    return;
  }
  Sink(record, keys.empty() ? nullptr : keys.data());
}

void Runner::Group(Lane& lane) {
  CorePlan& core = *lane.core;
  key_.clear();
  for (auto& g : core.group_keys) AppendKey(g.Evaluate(), key_);
  Chain& entry = group_index_.Insert(key_);
  if (entry.head == kNoRow) {
    entry.head = static_cast<uint32_t>(groups_.size());
    GroupRow g;
    g.values.resize(core.columns.size());
    g.counts.resize(core.columns.size());
    for (size_t k = 0; k < core.columns.size(); ++k) {
      if (core.columns[k].aggregate == Aggregate::kNone)
        g.values[k] = core.columns[k].value->Evaluate();
    }
    groups_.push_back(std::move(g));
  }
  GroupRow& g = groups_[entry.head];
  for (size_t k = 0; k < core.columns.size(); ++k) {
    OutColumn& c = core.columns[k];
    if (c.aggregate == Aggregate::kNone) continue;
    if (!c.value) {
      ++g.counts[k];
      continue;
    }
    const Value& v = c.value->Evaluate();
    if (v.is_null()) continue;
    ++g.counts[k];
    Value& acc = g.values[k];
    switch (c.aggregate) {
      case Aggregate::kSum:
        if (!v.is_number()) throw Error(kDataTypeMismatch, "Data type mismatch: SUM of " + c.name);
        acc = acc.is_null() ? v : Value::Num(acc.number() + v.number());
        break;
      case Aggregate::kMin:
      case Aggregate::kMax: {
        if (acc.is_null()) {
          acc = v;
          break;
        }
        int cmp = expr::CompareValues(v, acc, true, c.pos);
        if ((c.aggregate == Aggregate::kMin && cmp < 0) ||
            (c.aggregate == Aggregate::kMax && cmp > 0)) {
          acc = v;
        }
        break;
      }
      default:
        break;
    }
  }
}

void Runner::Sink(std::string_view record, const Value* hidden) {
  if (!buffered_) {
    if (out_->raw()) {
      out_->Write(record);
    } else {
      out_->WriteValues(values_);
    }
    ++row_count_;
    return;
  }
  if (dedupe_) {
    // The row's bytes go into the set's one buffer: no allocation a row.
    std::string_view key = record;
    if (!out_->raw()) {
      key_.clear();
      for (const Value& v : values_) AppendKey(v, key_);
      key = key_;
    }
    Chain& seen = seen_.Insert(key);
    if (seen.head != kNoRow) return;
    seen.head = 0;
  }
  if (out_->raw()) {
    rows_.insert(rows_.end(), record.begin(), record.end());
  } else {
    value_rows_.push_back(values_);
  }
  if (hidden != nullptr) {
    hidden_.insert(hidden_.end(), hidden, hidden + plan_.cores[0].hidden_keys.size());
  }
  ++row_count_;
}

void Runner::Finish() {
  if (!buffered_) return;
  const size_t n = row_count_;
  std::vector<uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  if (!plan_.order.empty()) {
    // The sort keys of every row, decoded once.
    const size_t nk = plan_.order.size();
    const size_t nh = plan_.cores[0].hidden_keys.size();
    const size_t len = out_->table().record_length();
    std::vector<Value> keys(n * nk);
    for (size_t r = 0; r < n; ++r) {
      for (size_t k = 0; k < nk; ++k) {
        const OrderKey& o = plan_.order[k];
        Value& v = keys[r * nk + k];
        if (o.column < 0) {
          v = hidden_[r * nh + static_cast<size_t>(o.hidden)];
        } else if (out_->raw()) {
          out_->table().Get(std::string_view(rows_.data() + r * len, len), o.column, v);
        } else {
          v = value_rows_[r][static_cast<size_t>(o.column)];
        }
      }
    }
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
      for (size_t k = 0; k < nk; ++k) {
        const Value& x = keys[a * nk + k];
        const Value& y = keys[b * nk + k];
        int c;
        // Nulls come first in ascending order.
        if (x.is_null() || y.is_null()) {
          c = x.is_null() == y.is_null() ? 0 : (x.is_null() ? -1 : 1);
        } else {
          c = expr::CompareValues(x, y, true);
        }
        if (c != 0) return plan_.order[k].descending ? c > 0 : c < 0;
      }
      return false;
    });
  }
  const size_t len = out_->table().record_length();
  uint32_t written = 0;
  for (uint32_t r : order) {
    if (++written % kPollEvery == 0) session_.CheckInterrupt();
    if (out_->raw()) {
      out_->Write(std::string_view(rows_.data() + static_cast<size_t>(r) * len, len));
    } else {
      out_->WriteValues(value_rows_[r]);
    }
  }
}

void Runner::PlanCopies(CorePlan& core) {
  copies_.assign(core.columns.size(), std::nullopt);
  if (!core.fast || !out_->raw() || core.grouped) return;
  const std::vector<dbf::Field>& fields = out_->table().fields();
  for (size_t k = 0; k < core.columns.size(); ++k) {
    const OutColumn& c = core.columns[k];
    if (!c.value) continue;
    const std::optional<FieldAt> at = BareField(*c.value, *core.ctx);
    if (!at) continue;
    const dbf::Field& to = fields[k];
    if (to.type == at->f->type && to.width == at->f->width && to.decimals == at->f->decimals) {
      copies_[k] = at;
    }
  }
}

Result Runner::Run() {
  BuildAll();

  buffered_ = plan_.union_prefix > 0 || !plan_.order.empty() || plan_.cores.size() > 1 ||
              std::any_of(plan_.cores.begin(), plan_.cores.end(),
                          [](const CorePlan& c) { return c.grouped || c.distinct; });
  out_ = std::make_unique<ResultTable>(session_, plan_.target, plan_.specs, plan_.database);
  Lane lane;
  lane.record = out_->blank_record();
  values_.assign(plan_.specs.size(), Value());
  for (size_t c = 0; c < plan_.cores.size(); ++c) {
    CorePlan& core = plan_.cores[c];
    group_index_.Clear();
    groups_.clear();
    // A member after the last plain UNION deduplicates its own rows only, with DISTINCT.
    if (c >= plan_.union_prefix) seen_.Clear();
    dedupe_ = c < plan_.union_prefix || core.distinct;
    PlanCopies(core);
    lane.core = lane.built = &core;
    if (!DriveParallel(c)) Drive(lane, 1, core.ctx->slot(0).table->RecordCount(), false);
    if (!core.grouped) continue;
    // Aggregates without GROUP BY make one row, even over no rows.
    if (core.group_keys.empty() && groups_.empty()) {
      GroupRow g;
      g.values.resize(core.columns.size());
      g.counts.resize(core.columns.size());
      groups_.push_back(std::move(g));
    }
    dbf::Table& t = out_->table();
    for (GroupRow& g : groups_) {
      for (size_t k = 0; k < core.columns.size(); ++k) {
        if (core.columns[k].aggregate == Aggregate::kCount) g.values[k] = Value::Int(g.counts[k]);
        if (out_->raw()) {
          t.EncodeField(static_cast<int>(k), g.values[k], lane.record.data());
        } else {
          values_[k] = g.values[k];
        }
      }
      Sink(lane.record, nullptr);
    }
  }
  // The hash tables are not needed to write the rows out.
  for (CorePlan& core : plan_.cores) {
    for (Level& l : core.levels) {
      std::vector<char>().swap(l.store);
      l.index.Clear();
    }
  }
  Finish();
  const uint32_t rows = out_->rows();
  fs::Path path = out_->Commit();
  out_.reset();
  OpenOptions open;
  open.alias = AliasOf(path);
  if (plan_.cursor) {
    open.alias = plan_.cursor_alias;
    open.mode = dbf::OpenMode::kExclusive;
    if (WorkArea* a = session_.Find(open.alias)) session_.CloseArea(a->number());
  }
  WorkArea* area = nullptr;
  try {
    area = &session_.UseFile(path, open);
  } catch (...) {
    fs::Delete(path);
    throw;
  }
  if (plan_.cursor) {
    // The work area keeps the open files; the names go now, so the cursor's data disappears
    // when its work area closes.
    fs::Path memo = area->table().memo_path();
    fs::Delete(path);
    if (!memo.empty()) fs::Delete(memo);
  }
  return {rows, area->alias()};
}

}  // namespace

Result RunSelect(Session& session, SelectPlan& plan) { return Runner(session, plan).Run(); }

}  // namespace velk::engine::command
