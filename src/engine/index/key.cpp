/*
 * Turns typed values into fixed-length byte strings that sort correctly under plain byte
 * comparison. A KeySpec, made from a key type or from a field's type letter, fixes the length, and
 * EncodeKey then writes that many bytes. Numbers, dates and date-times share the eight-byte form
 * of EncodeDouble. EncodePrefix differs only for text, which it leaves unpadded.
 */
#include "engine/index/key.h"

#include <algorithm>
#include <bit>
#include <string>

#include "engine/error.h"

namespace velk::engine::index {

namespace {

[[noreturn]] void Mismatch(const Value& v, const char* wanted) {
  throw Error(kDataTypeMismatch, "index key: " + v.Debug() + " is not " + wanted);
}

}  // namespace

KeySpec MakeKeySpec(KeyType type, int char_length) {
  switch (type) {
    case KeyType::kCharacter:
      if (char_length < 1 || char_length > kMaxKeyLength) {
        throw Error(kInvalidArgument,
                    "index key length " + std::to_string(char_length) + " is not 1 to 240");
      }
      return {type, char_length};
    case KeyType::kNumeric:
    case KeyType::kDate:
    case KeyType::kDateTime:
      return {type, 8};
    case KeyType::kLogical:
      return {type, 1};
  }
  // Reached only by a value outside the enumerators, as each of those returns or throws above.
  return {type, 8};
}

KeySpec KeySpecForField(char field_type, int width) {
  switch (ClassOf(field_type)) {
    case TypeClass::kText:
      // General, picture and blob fields hold binary objects, no text a key could order.
      if (field_type != 'C' && field_type != 'V' && field_type != 'M') break;
      return MakeKeySpec(KeyType::kCharacter, width);
    case TypeClass::kNumber:
      return MakeKeySpec(KeyType::kNumeric);
    case TypeClass::kDate:
      return MakeKeySpec(KeyType::kDate);
    case TypeClass::kDateTime:
      return MakeKeySpec(KeyType::kDateTime);
    case TypeClass::kLogical:
      return MakeKeySpec(KeyType::kLogical);
    case TypeClass::kUnknown:
      break;
  }
  throw Error(kDataTypeMismatch,
              std::string("a key of type ") + field_type + " cannot be an index key");
}

char KeyFill(KeyType type) { return type == KeyType::kCharacter ? ' ' : '\0'; }

void EncodeDouble(double d, char out[8]) {
  if (d == 0.0) d = 0.0;  // -0 and +0 are one key
  uint64_t bits = std::bit_cast<uint64_t>(d);
  // Setting the sign bit lifts positives above negatives; inverting negatives puts larger
  // magnitudes lower. So -2 (C000...) becomes 3FFF..., below -1 (BFF0...) at 400F....
  bits = (bits & 0x8000000000000000ull) ? ~bits : (bits | 0x8000000000000000ull);
  for (int i = 7; i >= 0; --i) {
    out[i] = static_cast<char>(bits & 0xFF);
    bits >>= 8;
  }
}

// Each case checks the value's kind before touching `out`, so a mismatch leaves the caller's
// string as it was.
void EncodeKey(const Value& v, const KeySpec& spec, std::string& out) {
  const size_t len = static_cast<size_t>(spec.length);
  // Tested before the type switch, so a null fits a key of any type and raises no mismatch.
  if (v.is_null()) {
    out.assign(len, '\0');
    return;
  }
  switch (spec.type) {
    case KeyType::kCharacter: {
      if (!v.is_text()) Mismatch(v, "a text");
      const std::string& t = v.text();
      out.assign(t, 0, std::min(t.size(), len));
      out.resize(len, ' ');
      return;
    }
    case KeyType::kNumeric:
      if (!v.is_number()) Mismatch(v, "a number");
      out.resize(8);
      EncodeDouble(v.number().ToDouble(), out.data());
      return;
    case KeyType::kDate:
      if (!v.is_date()) Mismatch(v, "a date");
      out.resize(8);
      EncodeDouble(static_cast<double>(v.date().jd), out.data());
      return;
    case KeyType::kDateTime: {
      if (!v.is_datetime()) Mismatch(v, "a date-time");
      const DateTime t = v.datetime();
      out.resize(8);
      // The divisor is the milliseconds in a day: 43200000 ms adds 0.5. A blank encodes as 0.0,
      // below any positive day number.
      EncodeDouble(t.blank() ? 0.0 : t.jd + t.ms / 86400000.0, out.data());
      return;
    }
    case KeyType::kLogical:
      if (!v.is_logical()) Mismatch(v, "a logical");
      out.assign(1, v.logical() ? 'T' : 'F');
      return;
  }
}

std::string EncodeKey(const Value& v, const KeySpec& spec) {
  std::string out;
  EncodeKey(v, spec, out);
  return out;
}

std::string EncodePrefix(const Value& v, const KeySpec& spec) {
  // A null is not a text, so it falls through to the full all-zero key.
  if (spec.type == KeyType::kCharacter && v.is_text()) {
    return v.text().substr(0, static_cast<size_t>(spec.length));
  }
  return EncodeKey(v, spec);
}

}  // namespace velk::engine::index
