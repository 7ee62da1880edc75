#pragma once
// Index keys: a value turned into bytes whose plain byte order (memcmp) is the order of the tag, as
// the compound index file stores them (docs/formats/cdx.md, "Key encodings").
//
//   character  the text's Windows-1252 bytes, cut or padded with blanks to the key length, so
//              uppercase sorts before lowercase and 'abc' equals 'abc   '
//   numeric    8 bytes: the IEEE double, big-endian, sign bit flipped for positives and every bit
//              inverted for negatives (N, F, I, B and Y fields, and numeric expressions)
//   date       the julian day number encoded as a numeric key
//   date-time  julian day plus the fraction of the day, encoded as a numeric key
//   logical    one byte, 'T' or 'F'
//
// A null value gives a key of all zero bytes: it sorts before every other key of an ascending tag
// (no text, number or date encodes to it in practice) and after them in a descending one.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/value/type_class.h"
#include "engine/value/value.h"

namespace velk::engine::index {

enum class KeyType : uint8_t { kCharacter, kNumeric, kDate, kDateTime, kLogical };

// Longest key the file layout allows.
inline constexpr int kMaxKeyLength = 240;

struct KeySpec {
  KeyType type = KeyType::kCharacter;
  int length = 0;  // bytes; 8 for numeric, date and date-time keys, 1 for logical keys
  friend bool operator==(const KeySpec&, const KeySpec&) = default;
};

// The KeySpec of a key of `type`; `char_length` is used only for character keys.
// Raises Error 11 when a character length is outside 1..kMaxKeyLength.
KeySpec MakeKeySpec(KeyType type, int char_length = 0);
// The KeySpec of a key of that type letter and width (a field's, or a key expression's static
// type), by its class (value/type_class.h): texts (C, V, M) give character keys of `width` bytes.
// Raises Error 9 for a binary kind (G, P, W, Q) and a type not known before evaluation ('U'), Error
// 11 for a text width outside 1..kMaxKeyLength.
KeySpec KeySpecForField(char field_type, int width);

// The byte that the file's trailing compression drops: blank for character keys, zero otherwise.
char KeyFill(KeyType type);

// Replaces `out` with the key of `v`: exactly spec.length bytes. A value of another kind than the
// key's type raises Error 9 (a numeric key accepts only numbers, a date key dates, and so on).
void EncodeKey(const Value& v, const KeySpec& spec, std::string& out);
std::string EncodeKey(const Value& v, const KeySpec& spec);

// The 8 sortable bytes of a double (also the numeric form of dates). -0 encodes as +0.
void EncodeDouble(double d, char out[8]);

// The bytes of a prefix seek: for a character key, the text's bytes cut to the key length and not
// padded, so that a seek for 'ab' stops at the first key beginning with 'ab'. For the other types
// it is the whole key.
std::string EncodePrefix(const Value& v, const KeySpec& spec);

}  // namespace velk::engine::index
