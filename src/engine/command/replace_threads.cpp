// REPLACE on several threads. Workers read records with dbf::Table::Reader and build new bytes
// in buffers of their own; this thread writes them, in record order, and does the records the
// workers leave to it as one thread would, at their place. A worker never touches the session, a
// work area or an expression: what it needs of them is taken before the threads start.

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/command/replace_plan.h"
#include "engine/dbf/own_form.h"
#include "engine/tasks.h"

namespace velk::engine::command {
namespace {

// The fewest records a REPLACE must go through before threads pay for their start, and the
// records a task takes at a time.
constexpr uint32_t kParallelRecords = 32768;
constexpr uint32_t kMorselRows = 4096;

// The records of one task: their new bytes, which of them this thread does itself, which changed.
struct Part : TaskState {
  std::vector<char> records;
  std::vector<uint32_t> alone;  // record numbers, ascending
  std::vector<uint8_t> changed;
  uint32_t first = 0, count = 0;
  uint32_t assigned = 0;  // records a REPLACE ALL task built

  void Clear() {
    records.clear();
    alone.clear();
    changed.clear();
    first = count = assigned = 0;
    ClearState();
  }
};

// The byte copies of a plan, each from its field of the one source table into its target field.
struct Copies {
  const dbf::Table* from = nullptr;
  std::vector<int> sources;
  std::vector<int> targets;
};

// Whether every assignment of `plan` copies the bytes of a field of `from` (then `copies` holds
// them).
bool CopiesFrom(const ReplacePlan& plan, const WorkArea& from, Copies& copies) {
  if (plan.assignments.empty() || plan.cond) return false;
  copies.from = &from.table();
  for (const ReplacePlan::Assignment& a : plan.assignments) {
    if (a.from != &from || a.from_field < 0 ||
        static_cast<size_t>(a.from_field) >= from.table().fields().size()) {
      return false;
    }
    copies.sources.push_back(a.from_field);
    copies.targets.push_back(a.field);
  }
  return true;
}

enum class Copied { kSame, kChanged, kNot };

// Copies the fields of a source record into a target record, in the assignments' order; kNot,
// with the target as it was, when a field's bytes are null or not in the engine's own form (then
// only its evaluation tells what to write).
Copied Copy(const Copies& c, const dbf::Table& target, std::string_view source, char* record,
            std::string& scratch) {
  const std::vector<dbf::Field>& fields = c.from->fields();
  for (const int field : c.sources) {
    const dbf::Field& f = fields[static_cast<size_t>(field)];
    if ((f.nullable && c.from->IsNull(source, field)) ||
        !dbf::IsOwnForm(f, source.data() + f.offset)) {
      return Copied::kNot;
    }
  }
  scratch.assign(record, target.record_length());
  for (size_t i = 0; i < c.sources.size(); ++i) {
    const dbf::Field& f = fields[static_cast<size_t>(c.sources[i])];
    target.CopyFieldBytes(c.targets[i], source.data() + f.offset, scratch.data());
  }
  if (std::memcmp(record, scratch.data(), scratch.size()) == 0) return Copied::kSame;
  std::memcpy(record, scratch.data(), scratch.size());
  return Copied::kChanged;
}

// A worker's reads of a table at records it asks for one at a time, mostly ascending: a window
// of records read at once.
class Window {
 public:
  explicit Window(const dbf::Table::Reader& reader)
      : reader_(reader),
        span_(std::max<uint32_t>(1, (64u << 10) / std::max<uint32_t>(1, reader.record_length()))) {}
  std::string_view Record(uint32_t r) {
    if (r < first_ || r >= first_ + count_) {
      count_ = std::min(span_, reader_.count() - r + 1);
      bytes_.resize(static_cast<size_t>(count_) * reader_.record_length());
      reader_.Read(r, count_, bytes_.data());
      first_ = r;
    }
    return {bytes_.data() + static_cast<size_t>(r - first_) * reader_.record_length(),
            reader_.record_length()};
  }

 private:
  const dbf::Table::Reader& reader_;
  uint32_t span_;
  uint32_t first_ = 0, count_ = 0;
  std::vector<char> bytes_;
};

bool Large(const ReplacePlan& plan, uint32_t records) {
  return plan.threads >= 2 &&
         records >= (plan.morsel_rows > 0 ? 2 * plan.morsel_rows : kParallelRecords);
}

// `records` records cut into tasks of `morsel` records for `workers` threads besides this one.
struct Split {
  uint32_t morsel;
  size_t tasks, workers;
  Split(const ReplacePlan& plan, uint32_t records)
      : morsel(plan.morsel_rows > 0 ? plan.morsel_rows : kMorselRows),
        tasks((static_cast<size_t>(records) + morsel - 1) / morsel),
        workers(std::min<size_t>(tasks, static_cast<size_t>(plan.threads - 1))) {}
};

}  // namespace

std::optional<uint32_t> ReplaceAllOnThreads(ReplacePlan& plan,
                                            const std::function<void(uint32_t)>& one) {
  WorkArea& area = *plan.area;
  dbf::Table& table = area.table();
  const uint32_t n = area.RecCount();
  if (plan.scope != ReplacePlan::Scope::kAll || !Large(plan, n) || plan.assignments.empty() ||
      plan.assignments.front().from == nullptr) {
    return std::nullopt;
  }
  WorkArea& from = *plan.assignments.front().from;
  Copies copies;
  if (!CopiesFrom(plan, from, copies)) return std::nullopt;
  const std::optional<WorkArea::ByteRelation> relation = area.FollowsBytes(from);
  if (!relation || table.mode() != dbf::OpenMode::kExclusive || area.has_filter() ||
      !area.Tags().empty() || !table.Settled() || !from.table().Settled()) {
    return std::nullopt;
  }
  const dbf::Table::Reader target_reader = table.MakeReader();
  const dbf::Table::Reader source_reader = from.table().MakeReader();
  const bool hide_deleted = area.hide_deleted();
  const Split split(plan, n);
  const uint32_t morsel = split.morsel;
  const size_t length = table.record_length();
  const index::Tag& tag = *relation->tag;
  uint32_t assigned = 0;
  const bool ran = RunTasksPolling<Part>(
      [&] { plan.session->CheckInterrupt(); }, split.tasks, split.workers, split.workers + 2,
      [&](size_t, size_t task, const std::atomic<size_t>&, Part& out) {
        out.first = static_cast<uint32_t>(task * morsel) + 1;
        out.count = std::min(morsel, n - out.first + 1);
        out.records.resize(out.count * length);
        out.changed.assign(out.count, 0);
        target_reader.Read(out.first, out.count, out.records.data());
        Window child(source_reader);
        std::string key, scratch;
        index::Tag::Position hint = tag.End();
        for (uint32_t i = 0; i < out.count; ++i) {
          char* rec = out.records.data() + static_cast<size_t>(i) * length;
          if (hide_deleted && rec[0] == '*') continue;
          const uint32_t r = out.first + i;
          // The child record the relation positions on: the first of the key's entries that is
          // not hidden as deleted.
          uint32_t found = 0;
          if (relation->Key(table, std::string_view(rec, length), key)) {
            hint = tag.AtEnd(hint) ? tag.Seek(key) : tag.SeekFrom(key, hint);
            for (auto p = hint; found == 0 && !tag.AtEnd(p) && tag.KeyEquals(p, key);
                 p = tag.Next(p)) {
              const uint32_t c = tag.Recno(p);
              if (c == 0 || c > source_reader.count()) continue;
              if (relation->hide_deleted && dbf::Table::IsDeleted(child.Record(c))) continue;
              found = c;
            }
          }
          const Copied copied =
              found == 0 ? Copied::kNot : Copy(copies, table, child.Record(found), rec, scratch);
          if (copied == Copied::kNot) {
            out.alone.push_back(r);
            continue;
          }
          ++out.assigned;
          out.changed[i] = copied == Copied::kChanged;
        }
      },
      [&](size_t, Part& out) {
        // The changed records up to each record this thread does itself, as one write.
        size_t alone = 0;
        uint32_t lo = UINT32_MAX, hi = 0;
        auto write = [&] {
          if (lo > hi) return;
          table.WriteRecords(out.first + lo,
                             std::string_view(out.records.data() + static_cast<size_t>(lo) * length,
                                              static_cast<size_t>(hi - lo + 1) * length));
          lo = UINT32_MAX;
          hi = 0;
        };
        for (uint32_t i = 0; i < out.count; ++i) {
          if (alone < out.alone.size() && out.alone[alone] == out.first + i) {
            write();
            one(out.first + i);
            ++assigned;
            ++alone;
            continue;
          }
          if (out.changed[i]) {
            lo = std::min(lo, i);
            hi = i;
          }
        }
        write();
        assigned += out.assigned;
      });
  if (!ran) return std::nullopt;
  return assigned;
}

std::optional<uint32_t> FillRowsOnThreads(ReplacePlan& plan, WorkArea& rows,
                                          const std::function<void(uint32_t)>& one,
                                          const std::function<bool()>& stopped) {
  WorkArea& fill = *plan.area;
  const uint32_t n = rows.RecCount();
  Copies copies;
  if (plan.scope != ReplacePlan::Scope::kCurrent || !Large(plan, n) ||
      !CopiesFrom(plan, rows, copies) || !rows.order().empty() || rows.has_filter() ||
      rows.has_relations() || !rows.table().Settled() || !fill.Tags().empty()) {
    return std::nullopt;
  }
  const std::string* blank = fill.DefaultRecord();
  if (blank == nullptr) return std::nullopt;
  const dbf::Table& table = fill.table();
  const dbf::Table::Reader reader = rows.table().MakeReader();
  const bool hide_deleted = rows.hide_deleted();
  const Split split(plan, n);
  const uint32_t morsel = split.morsel;
  const size_t length = table.record_length();
  struct Stop {};
  uint32_t appended = 0;
  bool ran = false;
  try {
    ran = RunTasksPolling<Part>(
        [&] { plan.session->CheckInterrupt(); }, split.tasks, split.workers, split.workers + 2,
        [&](size_t, size_t task, const std::atomic<size_t>&, Part& out) {
          out.first = static_cast<uint32_t>(task * morsel) + 1;
          out.count = std::min(morsel, n - out.first + 1);
          std::vector<char> source(static_cast<size_t>(out.count) * reader.record_length());
          reader.Read(out.first, out.count, source.data());
          out.records.reserve(static_cast<size_t>(out.count) * length);
          out.changed.assign(out.count, 0);  // 1: a record of `records`, in turn
          std::string scratch;
          for (uint32_t i = 0; i < out.count; ++i) {
            const std::string_view rec(
                source.data() + static_cast<size_t>(i) * reader.record_length(),
                reader.record_length());
            if (hide_deleted && dbf::Table::IsDeleted(rec)) continue;
            const size_t at = out.records.size();
            out.records.insert(out.records.end(), blank->begin(), blank->end());
            if (Copy(copies, table, rec, out.records.data() + at, scratch) == Copied::kNot) {
              out.records.resize(at);
              out.alone.push_back(out.first + i);
              continue;
            }
            out.changed[i] = 1;
          }
        },
        [&](size_t, Part& out) {
          if (stopped()) throw Stop{};
          // The built records up to each row this thread does itself, in one append.
          size_t alone = 0, from = 0, to = 0;  // bytes of `records` not yet appended
          auto append = [&] {
            if (to == from) return;
            fill.AppendRecords(std::string_view(out.records.data() + from, to - from));
            appended += static_cast<uint32_t>((to - from) / length);
            from = to;
          };
          for (uint32_t i = 0; i < out.count; ++i) {
            if (alone < out.alone.size() && out.alone[alone] == out.first + i) {
              append();
              one(out.first + i);
              ++appended;
              ++alone;
              if (stopped()) throw Stop{};
              continue;
            }
            if (out.changed[i]) to += length;
          }
          append();
        });
  } catch (const Stop&) {
    return appended;
  }
  if (!ran) return std::nullopt;
  // Where the loop over the rows leaves them.
  rows.GoBottom();
  if (!rows.Eof()) rows.Skip(1);
  return appended;
}

}  // namespace velk::engine::command
