// Execution of a planned SELECT: hash tables built once over each joined table, then one pass
// over the driving table in physical order, each combination extended join by join, depth first,
// so that rows come out in driving-table order and, within one driving row, in each joined table's
// physical order. Output rows stream into the result unless DISTINCT, UNION, GROUP BY or ORDER BY
// need them all first; then only the output rows are kept.

#include "engine/command/select_run.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "engine/bytes.h"
#include "engine/command/command.h"
#include "engine/command/key_index.h"
#include "engine/command/result_table.h"
#include "engine/command/row_key.h"
#include "engine/command/select_plan.h"
#include "engine/dbf/copy.h"
#include "engine/error.h"
#include "engine/expr/compare.h"

namespace velk::engine::command {

namespace {

constexpr uint32_t kPollEvery = 4096;

bool TestAll(std::vector<Condition>& conds, JoinContext& ctx) {
  for (auto& c : conds) {
    if (!c.Test(ctx)) return false;
  }
  return true;
}

void CollectFields(const expr::Expression& e, std::vector<std::vector<int>>& needed) {
  for (expr::FieldHandle h : e.fields()) {
    needed[JoinContext::TableOf(h)].push_back(JoinContext::FieldOf(h));
  }
}

// The stored part of each joined table: the fields read once the table is built, and the null
// flags after the last field.
void PlanSegments(CorePlan& core) {
  JoinContext& ctx = *core.ctx;
  std::vector<std::vector<int>> needed(ctx.size());
  auto collect = [&](const std::vector<expr::Expression>& v) {
    for (const auto& e : v) CollectFields(e, needed);
  };
  auto collect_conditions = [&](const std::vector<Condition>& v) {
    for (const auto& c : v) CollectFields(c.general, needed);
  };
  for (const Level& l : core.levels) {
    collect(l.probe_keys);
    collect_conditions(l.pre);
    collect_conditions(l.residual);
    collect_conditions(l.after);
  }
  for (const OutColumn& c : core.columns) {
    if (c.value) CollectFields(*c.value, needed);
  }
  collect(core.group_keys);
  collect(core.hidden_keys);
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

class Runner {
 public:
  Runner(Session& session, SelectPlan& plan) : session_(session), plan_(plan) {}

  Result Run();

 private:
  void Build(CorePlan& core, size_t t);
  // One pass of Build; false when it met a key it cannot take as bytes (then it must run again
  // with the level's general keys).
  bool BuildPass(CorePlan& core, size_t t);
  // The result columns of `core` that copy their field's bytes.
  void PlanCopies(CorePlan& core);
  void Drive(CorePlan& core);
  void Descend(CorePlan& core, size_t i);
  void Emit(CorePlan& core);
  void Group(CorePlan& core);
  void Tick() {
    if (++ticks_ % kPollEvery == 0) session_.CheckInterrupt();
  }
  // Writes or keeps one encoded row (record_) or one row of values (values_, memo results).
  void Sink(const std::vector<Value>* hidden);
  void Finish();

  Session& session_;
  SelectPlan& plan_;
  std::unique_ptr<ResultTable> out_;
  bool buffered_ = false;
  bool dedupe_ = false;  // the current member's rows are deduplicated (against seen_)
  std::string record_;
  std::vector<Value> values_;
  std::string key_;
  uint64_t ticks_ = 0;
  // Per result column of the current core: the source field whose bytes it copies, when it may.
  std::vector<std::optional<FieldAt>> copies_;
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

void Runner::Build(CorePlan& core, size_t t) {
  Level& level = core.levels[t];
  if (BuildPass(core, t)) return;
  level.byte_key.reset();
  level.store.clear();
  level.next.clear();
  level.index.Clear();
  level.all = {};
  BuildPass(core, t);
}

bool Runner::BuildPass(CorePlan& core, size_t t) {
  Level& level = core.levels[t];
  JoinContext& ctx = *core.ctx;
  JoinContext::Slot& slot = ctx.slot(t);
  dbf::Table& table = *slot.table;
  const uint32_t n = table.RecordCount();
  if (!level.build_keys.empty()) level.index.Reserve(n);
  // Room for every record at once: growing by doubling would hold the old and the new buffer
  // together at the peak. Pages the filters leave unused are never touched, so cost no memory.
  level.store.reserve(static_cast<size_t>(n) * level.row_bytes);
  level.next.reserve(n);
  uint32_t rows = 0;
  for (uint32_t r = 1; r <= n; ++r) {
    Tick();
    std::string_view rec = table.Record(r);
    if (dbf::Table::IsDeleted(rec)) continue;
    slot.record = rec;
    if (!TestAll(level.build_filters, ctx)) continue;
    bool usable = true;
    if (level.byte_key) {
      bool own = true;
      usable = BuildKeyBytes(*level.byte_key, ctx, key_, own);
      if (!own) return false;
    } else {
      key_.clear();
      for (auto& k : level.build_keys) usable = AppendKey(k.Evaluate(), key_) && usable;
    }
    if (!usable) continue;
    const uint32_t row = rows++;
    const size_t at = level.store.size();
    level.store.resize(at + level.row_bytes);
    for (const Segment& s : level.segments) {
      bytes::CopySmall(level.store.data() + at + s.start, rec.data() + s.offset, s.length);
    }
    level.next.push_back(kNoRow);
    Chain* chain = level.build_keys.empty() ? &level.all : &level.index.Insert(key_);
    if (chain->head == kNoRow) {
      *chain = {row, row};
      continue;
    }
    level.next[chain->tail] = row;
    chain->tail = row;
  }
  return true;
}

void Runner::Descend(CorePlan& core, size_t i) {
  if (i == core.levels.size()) {
    Tick();
    Emit(core);
    return;
  }
  Level& level = core.levels[i];
  JoinContext& ctx = *core.ctx;
  JoinContext::Slot& slot = ctx.slot(i);
  bool matched = false;
  if (TestAll(level.pre, ctx)) {
    uint32_t row = kNoRow;
    if (level.build_keys.empty()) {
      row = level.all.head;
    } else {
      bool usable = true;
      if (level.byte_key) {
        usable = ProbeKeyBytes(*level.byte_key, ctx, key_);
      } else {
        key_.clear();
        for (auto& k : level.probe_keys) usable = AppendKey(k.Evaluate(), key_) && usable;
      }
      if (usable) {
        if (const Chain* c = level.index.Find(key_, level.hint)) row = c->head;
      }
    }
    for (; row != kNoRow; row = level.next[row]) {
      const char* stored = level.store.data() + static_cast<size_t>(row) * level.row_bytes;
      for (const Segment& s : level.segments) {
        bytes::CopySmall(level.scratch.data() + s.offset, stored + s.start, s.length);
      }
      slot.record = level.scratch;
      if (!TestAll(level.residual, ctx)) continue;
      matched = true;
      if (TestAll(level.after, ctx)) Descend(core, i + 1);
    }
  }
  if (!matched && level.left) {
    slot.null_side = true;
    if (TestAll(level.after, ctx)) Descend(core, i + 1);
    slot.null_side = false;
  }
}

void Runner::Drive(CorePlan& core) {
  JoinContext::Slot& slot = core.ctx->slot(0);
  dbf::Table& table = *slot.table;
  const uint32_t n = table.RecordCount();
  for (uint32_t r = 1; r <= n; ++r) {
    Tick();
    std::string_view rec = table.Record(r);
    if (dbf::Table::IsDeleted(rec)) continue;
    slot.record = rec;
    if (TestAll(core.levels[0].after, *core.ctx)) Descend(core, 1);
  }
}

void Runner::Emit(CorePlan& core) {
  if (core.grouped) return Group(core);
  std::vector<Value>* hidden = nullptr;
  std::vector<Value> keys;
  if (!core.hidden_keys.empty()) {
    for (auto& h : core.hidden_keys) keys.push_back(h.Evaluate());
    hidden = &keys;
  }
  dbf::Table& t = out_->table();
  if (out_->raw()) {
    for (size_t k = 0; k < core.columns.size(); ++k) {
      if (const std::optional<FieldAt>& at = copies_[k]) {
        const JoinContext::Slot& s = core.ctx->slot(at->table);
        const char* p = s.record.data() + at->f->offset;
        if (!s.null_side && !(at->f->null_bit >= 0 && s.table->IsNull(s.record, at->field)) &&
            dbf::IsOwnForm(*at->f, p)) {
          t.CopyFieldBytes(static_cast<int>(k), p, record_.data());
          continue;
        }
      }
      t.EncodeField(static_cast<int>(k), core.columns[k].value->Evaluate(), record_.data());
    }
  } else {
    for (size_t k = 0; k < core.columns.size(); ++k) values_[k] = core.columns[k].value->Evaluate();
  }
  Sink(hidden);
}

void Runner::Group(CorePlan& core) {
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

void Runner::Sink(const std::vector<Value>* hidden) {
  if (!buffered_) {
    if (out_->raw()) {
      out_->Write(record_);
    } else {
      out_->WriteValues(values_);
    }
    ++row_count_;
    return;
  }
  if (dedupe_) {
    // The row's bytes go into the set's one buffer: no allocation a row.
    std::string_view key = record_;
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
    rows_.insert(rows_.end(), record_.begin(), record_.end());
  } else {
    value_rows_.push_back(values_);
  }
  if (hidden != nullptr) hidden_.insert(hidden_.end(), hidden->begin(), hidden->end());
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
  for (CorePlan& core : plan_.cores) {
    PlanSegments(core);
    for (size_t t = 1; t < core.ctx->size(); ++t) Build(core, t);
  }

  buffered_ = plan_.union_prefix > 0 || !plan_.order.empty() || plan_.cores.size() > 1 ||
              std::any_of(plan_.cores.begin(), plan_.cores.end(),
                          [](const CorePlan& c) { return c.grouped || c.distinct; });
  out_ = std::make_unique<ResultTable>(session_, plan_.target, plan_.specs, plan_.database);
  record_ = out_->blank_record();
  values_.assign(plan_.specs.size(), Value());
  for (size_t c = 0; c < plan_.cores.size(); ++c) {
    CorePlan& core = plan_.cores[c];
    group_index_.Clear();
    groups_.clear();
    // A member after the last plain UNION deduplicates its own rows only, with DISTINCT.
    if (c >= plan_.union_prefix) seen_.Clear();
    dedupe_ = c < plan_.union_prefix || core.distinct;
    PlanCopies(core);
    Drive(core);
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
          t.EncodeField(static_cast<int>(k), g.values[k], record_.data());
        } else {
          values_[k] = g.values[k];
        }
      }
      Sink(nullptr);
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
