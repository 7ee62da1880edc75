#pragma once
// The generator's own random numbers (splitmix64), so that the data depend on the seed alone and
// not on a standard library's engines or distributions. Every stream is derived from the seed and a
// few integers naming what it draws for (a table, a person, a year), so that leaving a table out
// or adding one changes nothing else.

#include <cstdint>
#include <initializer_list>

namespace velk::tools::demo {

inline uint64_t Mix(uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

class Rng {
 public:
  explicit Rng(uint64_t state) : state_(state) {}
  // A stream for the seed and the given names.
  static Rng For(uint64_t seed, std::initializer_list<uint64_t> names) {
    uint64_t s = Mix(seed + 0x9E3779B97F4A7C15ull);
    for (uint64_t n : names) s = Mix(s ^ (n + 0x9E3779B97F4A7C15ull + (s << 6) + (s >> 2)));
    return Rng(s);
  }

  uint64_t Next() {
    state_ += 0x9E3779B97F4A7C15ull;
    return Mix(state_);
  }
  // Uniform in [0, n). REQUIRES n > 0.
  uint64_t Below(uint64_t n) { return Next() % n; }
  // Uniform in [lo, hi].
  int64_t Between(int64_t lo, int64_t hi) {
    return lo + static_cast<int64_t>(Below(static_cast<uint64_t>(hi - lo) + 1));
  }
  // True with probability per_mille / 1000.
  bool Chance(int per_mille) { return Below(1000) < static_cast<uint64_t>(per_mille); }

 private:
  uint64_t state_;
};

}  // namespace velk::tools::demo
