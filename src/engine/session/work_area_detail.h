#pragma once
// What a work area keeps of its filter, relations and tags; shared by the work area's sources only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/dbf/own_form.h"
#include "engine/dbf/table.h"
#include "engine/expr/expression.h"
#include "engine/index/tag.h"
#include "engine/session/work_area.h"

namespace velk::engine {

namespace session_detail {
// Field handles of the session's expressions pack the work area's number and the field's index.
inline constexpr int kFieldsPerArea = 4096;

struct Filter {
  std::string text;
  expr::Expression expr;
};
struct Relation {
  std::string key_text;
  expr::Expression key;
  WorkArea* child;
  // The parent's character field when the key is that field alone (its bytes are the key), else
  // -1.
  int key_field = -1;
};

// How the fill of nulls tests a field: most types read null only by their flag, and a number's
// bytes in the engine's own form read as a number; the rest is Table::ReadsNull's to tell.
enum class NullTest : uint8_t { kFlag, kNumber, kAsk };

inline NullTest NullTestOf(const dbf::Field& f) {
  switch (f.type) {
    case dbf::type::kCharacter:
    case dbf::type::kVarchar:
    case dbf::type::kVarbinary:
    case dbf::type::kLogical:
    case dbf::type::kDate:
    case dbf::type::kInteger:
    case dbf::type::kDouble:
    case dbf::type::kCurrency:
    case dbf::type::kDateTime:
      return NullTest::kFlag;
    case dbf::type::kNumeric:
    case dbf::type::kFloat:
      return NullTest::kNumber;
    default:
      return NullTest::kAsk;
  }
}

// 1 when field `field` of record `rec` reads null, 0 when it does not, -1 when its bytes alone do
// not tell (ReadsNull does). Reads nothing but the bytes: any thread may call it.
inline int NullFromBytes(const dbf::Table& table, std::string_view rec, int field, NullTest test) {
  const dbf::Field& f = table.fields()[static_cast<size_t>(field)];
  if (f.null_bit >= 0 && table.IsNull(rec, field)) return 1;
  switch (test) {
    case NullTest::kFlag:
      return 0;
    case NullTest::kNumber:
      return dbf::IsOwnNumeric(rec.data() + f.offset, f.width, f.decimals) ? 0 : -1;
    case NullTest::kAsk:
      break;
  }
  return -1;
}
}  // namespace session_detail

struct WorkArea::TagState {
  index::Tag tag;
  std::optional<expr::Expression> key;
  std::optional<expr::Expression> for_cond;
  std::string broken;  // why the tag cannot be used (a key that does not compile), else empty
  fs::Path file;       // the compound index file it belongs to; empty for the structural one
};

}  // namespace velk::engine
