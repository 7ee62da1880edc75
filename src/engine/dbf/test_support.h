#pragma once
// Helpers the table's tests share.

#include <functional>

#include "engine/error.h"

namespace velk::engine::dbf::test_support {

// The error number `f` raised, 0 when it raised none.
inline int ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.code();
  }
  return 0;
}

}  // namespace velk::engine::dbf::test_support
