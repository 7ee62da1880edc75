#include "engine/command/join_context.h"

#include <algorithm>

namespace velk::engine::command {

std::optional<expr::FieldHandle> JoinContext::FindField(std::string_view alias,
                                                        std::string_view name) {
  const size_t n = std::min(visible_, slots_.size());
  for (size_t i = 0; i < n; ++i) {
    WorkArea& a = *slots_[i].area;
    if (!alias.empty() && !fs::EqualsNoCase(a.alias(), alias)) continue;
    int f = a.FieldIndex(name);
    if (f >= 0) return static_cast<expr::FieldHandle>(i * kFieldsPerTable + static_cast<size_t>(f));
    if (!alias.empty()) return std::nullopt;
  }
  return std::nullopt;
}

bool JoinContext::HasAlias(std::string_view alias) {
  const size_t n = std::min(visible_, slots_.size());
  for (size_t i = 0; i < n; ++i) {
    if (fs::EqualsNoCase(slots_[i].area->alias(), alias)) return true;
  }
  return false;
}

expr::FieldType JoinContext::TypeOf(expr::FieldHandle h) {
  const ColumnInfo& c = slots_[TableOf(h)].area->columns()[static_cast<size_t>(FieldOf(h))];
  // Any table but the first may stand on the null side of an outer join.
  return {.type = c.type, .width = c.width, .decimals = c.decimals, .nullable = true};
}

}  // namespace velk::engine::command
