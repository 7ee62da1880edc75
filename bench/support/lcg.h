#pragma once
// The benchmarks' small fixed generator: their data must not depend on the standard library's
// engines, so the same build writes the same tables everywhere.

#include <cstdint>

namespace velk::bench {

struct Lcg {
  uint64_t s;
  explicit Lcg(uint64_t seed) : s(seed) {}
  uint32_t Next() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(s >> 33);
  }
  int64_t Below(int64_t n) { return static_cast<int64_t>(Next() % static_cast<uint64_t>(n)); }
};

}  // namespace velk::bench
