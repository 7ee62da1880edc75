#include "engine/command/join_context.h"

#include <algorithm>
#include <string>

#include "engine/error.h"

namespace velk::engine::command {

std::optional<expr::FieldHandle> JoinContext::FindField(std::string_view alias,
                                                        std::string_view name) {
  const size_t n = std::min(visible_, slots_.size());
  std::optional<expr::FieldHandle> found;
  for (size_t i = 0; i < n; ++i) {
    WorkArea& a = *slots_[i].area;
    if (!alias.empty() && !fs::EqualsNoCase(a.alias(), alias)) continue;
    const int f = a.FieldIndex(name);
    if (!alias.empty()) {
      if (f < 0) return std::nullopt;
      return static_cast<expr::FieldHandle>(i * kFieldsPerTable + static_cast<size_t>(f));
    }
    if (f < 0) continue;
    if (found) {
      // Taking either table would be a guess: the two may hold different values (a sample's
      // latest year beside a year table's own), and the wrong one gives a plausible result.
      throw Error(kAmbiguousField, "Field '" + std::string(name) + "' is ambiguous: tables " +
                                       slots_[TableOf(*found)].area->alias() + " and " + a.alias() +
                                       " both hold it; name it with its table");
    }
    found = static_cast<expr::FieldHandle>(i * kFieldsPerTable + static_cast<size_t>(f));
  }
  return found;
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
