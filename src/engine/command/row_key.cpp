#include "engine/command/row_key.h"

#include <cstdint>
#include <cstring>

namespace velk::engine::command {
namespace {

template <typename T>
void AppendRaw(std::string& out, T v) {
  char b[sizeof(T)];
  std::memcpy(b, &v, sizeof(T));
  out.append(b, sizeof(T));
}

// Variable-length unsigned integer, seven bits a byte.
void AppendVarint(std::string& out, uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<char>((v & 0x7F) | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<char>(v));
}

}  // namespace

bool AppendKey(const Value& v, std::string& out) {
  switch (v.kind()) {
    case Value::Kind::Null:
      out.push_back('0');
      return false;
    case Value::Kind::Text: {
      const std::string& t = v.text();
      size_t n = t.size();
      while (n > 0 && t[n - 1] == ' ') --n;
      out.push_back('C');
      AppendVarint(out, n);
      out.append(t.data(), n);
      return true;
    }
    case Value::Kind::Number: {
      Number c = v.number().Canonical();
      if (c.exact()) {
        out.push_back('N');
        out.push_back(static_cast<char>(c.scale()));
        const int64_t k = c.coefficient();
        AppendVarint(out, (static_cast<uint64_t>(k) << 1) ^ static_cast<uint64_t>(k >> 63));
      } else {
        out.push_back('F');
        AppendRaw(out, c.ToDouble());
      }
      return true;
    }
    case Value::Kind::Logical:
      out.push_back(v.logical() ? 'T' : 'F');
      return true;
    case Value::Kind::Date:
      out.push_back('D');
      AppendRaw(out, v.date().jd);
      return true;
    case Value::Kind::DateTime:
      out.push_back('S');
      AppendRaw(out, v.datetime().jd);
      AppendRaw(out, v.datetime().ms);
      return true;
  }
  return false;
}

}  // namespace velk::engine::command
