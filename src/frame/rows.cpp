/*
 * The type is tested before a value is read, so a mismatch falls to the default instead of reading
 * a wrong kind.
 */
#include "frame/rows.h"

#include <cmath>

#include "frame/text.h"

namespace velk::frame {

std::string TextOf(const engine::Value& v) { return v.is_text() ? RTrim(v.text()) : std::string(); }

bool LogicalOf(const engine::Value& v) { return v.is_logical() && v.logical(); }

int IntOf(const engine::Value& v) {
  // Halves round away from zero: 2.5 gives 3, -2.5 gives -3.
  return v.is_number() ? static_cast<int>(std::lround(v.number().ToDouble())) : 0;
}

std::string TextOf(engine::WorkArea& a, std::string_view field) { return TextOf(a.Get(field)); }
bool LogicalOf(engine::WorkArea& a, std::string_view field) { return LogicalOf(a.Get(field)); }
int IntOf(engine::WorkArea& a, std::string_view field) { return IntOf(a.Get(field)); }

}  // namespace velk::frame
