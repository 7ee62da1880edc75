#pragma once
// Byte coding of the integers in our file formats: little-endian for table headers, field values
// and index headers and leaf entries, big-endian for memo block headers and index child pointers
// (docs/formats/). Every helper takes and gives raw bytes through `void*`, so callers holding
// `char` or `unsigned char` buffers use them alike; none of them needs an aligned address.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace velk::engine::bytes {

inline const unsigned char* U(const void* p) { return static_cast<const unsigned char*>(p); }
inline unsigned char* U(void* p) { return static_cast<unsigned char*>(p); }

inline uint16_t Le16(const void* p) {
  const unsigned char* u = U(p);
  return static_cast<uint16_t>(u[0] | (u[1] << 8));
}
inline uint32_t Le32(const void* p) {
  const unsigned char* u = U(p);
  return uint32_t{u[0]} | (uint32_t{u[1]} << 8) | (uint32_t{u[2]} << 16) | (uint32_t{u[3]} << 24);
}
inline uint32_t Be32(const void* p) {
  const unsigned char* u = U(p);
  return (uint32_t{u[0]} << 24) | (uint32_t{u[1]} << 16) | (uint32_t{u[2]} << 8) | uint32_t{u[3]};
}
inline void PutLe16(void* p, uint32_t v) {
  unsigned char* u = U(p);
  u[0] = static_cast<unsigned char>(v);
  u[1] = static_cast<unsigned char>(v >> 8);
}
inline void PutLe32(void* p, uint32_t v) {
  unsigned char* u = U(p);
  for (int i = 0; i < 4; ++i) u[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline void PutBe32(void* p, uint32_t v) {
  unsigned char* u = U(p);
  for (int i = 0; i < 4; ++i) u[i] = static_cast<unsigned char>(v >> (8 * (3 - i)));
}

// Copies `n` bytes that do not overlap; a field or a key of at most 16 bytes in two loads and
// two stores instead of a call (the copies of a join's fields, row after row).
inline void CopySmall(void* to, const void* from, size_t n) {
  char* d = static_cast<char*>(to);
  const char* s = static_cast<const char*>(from);
  if (n >= 8 && n <= 16) {
    uint64_t a, b;
    std::memcpy(&a, s, 8);
    std::memcpy(&b, s + n - 8, 8);
    std::memcpy(d, &a, 8);
    std::memcpy(d + n - 8, &b, 8);
  } else if (n >= 4 && n < 8) {
    uint32_t a, b;
    std::memcpy(&a, s, 4);
    std::memcpy(&b, s + n - 4, 4);
    std::memcpy(d, &a, 4);
    std::memcpy(d + n - 4, &b, 4);
  } else if (n < 4) {
    for (size_t i = 0; i < n; ++i) d[i] = s[i];
  } else {
    std::memcpy(d, s, n);
  }
}

}  // namespace velk::engine::bytes
