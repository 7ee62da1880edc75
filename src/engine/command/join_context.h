#pragma once
// The expression context of a SELECT: the tables of its FROM and JOIN list in written order, each
// with the record of the current combination. A table on the null side of an outer join reads null
// in every field. A bare name must belong to one table of the list: a name that two or more of
// them hold is Error 4002 (kAmbiguousField) naming the field and two of the tables, as in standard
// SQL. `alias.field` names a table of the list by its work area's alias. While the ON condition of
// a join is bound, only the tables up to that join are visible, so a condition that names a table
// joined later fails with Error 13 naming the alias.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/expr/context.h"
#include "engine/session/session.h"

namespace velk::engine::command {

class JoinContext : public expr::Context {
 public:
  static constexpr int kFieldsPerTable = 4096;

  struct Slot {
    WorkArea* area = nullptr;
    dbf::Table* table = nullptr;
    std::string_view record;  // the current record's bytes
    bool null_side = false;
  };

  explicit JoinContext(Session& s) : session_(s) {}

  void Add(WorkArea& area) { slots_.push_back({&area, &area.table(), {}, false}); }
  size_t size() const { return slots_.size(); }
  Slot& slot(size_t i) { return slots_[i]; }
  // Tables visible to binding: the first `n`.
  void set_visible(size_t n) { visible_ = n; }

  static size_t TableOf(expr::FieldHandle h) { return static_cast<size_t>(h / kFieldsPerTable); }
  static int FieldOf(expr::FieldHandle h) { return h % kFieldsPerTable; }

  std::optional<expr::FieldHandle> FindField(std::string_view alias,
                                             std::string_view name) override;
  bool HasAlias(std::string_view alias) override;
  expr::FieldType TypeOf(expr::FieldHandle h) override;
  void Read(expr::FieldHandle h, Value& out) override {
    Slot& s = slots_[TableOf(h)];
    if (s.null_side) {
      out.SetNull();
    } else {
      s.table->Get(s.record, FieldOf(h), out);
    }
  }
  bool ReadVariable(std::string_view name, Value& out) override {
    return session_.ReadVariable(name, out);
  }
  bool ExactComparison() override { return session_.exact(); }

 private:
  Session& session_;
  std::vector<Slot> slots_;
  size_t visible_ = SIZE_MAX;
};

}  // namespace velk::engine::command
