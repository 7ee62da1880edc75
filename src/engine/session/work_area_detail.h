#pragma once
// What a work area keeps of its filter, relations and tags; shared by the work area's sources only.

#include <optional>
#include <string>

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
}  // namespace session_detail

struct WorkArea::TagState {
  index::Tag tag;
  std::optional<expr::Expression> key;
  std::optional<expr::Expression> for_cond;
  std::string broken;  // why the tag cannot be used (a key that does not compile), else empty
  fs::Path file;       // the compound index file it belongs to; empty for the structural one
};

}  // namespace velk::engine
