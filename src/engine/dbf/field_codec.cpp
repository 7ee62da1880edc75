#include <fcntl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/dbf/table.h"
#include "engine/dbf/table_internal.h"
#include "engine/error.h"

namespace velk::engine::dbf {

using namespace internal;

namespace {

// Most numeric fields hold blanks, an optional minus, digits and at most one point: those are read
// in one pass. False for anything else, which the full parser then reads.
inline bool FastNumber(const char* p, int width, Value& out) {
  const char* q = p;
  const char* e = p + width;
  // Numbers stand right-aligned behind blanks: skip them eight at a time.
  constexpr uint64_t kBlanks = 0x2020202020202020ull;
  while (e - q >= 8) {
    uint64_t w;
    std::memcpy(&w, q, 8);
    uint64_t diff = w ^ kBlanks;
    if (diff != 0) {
      q += __builtin_ctzll(diff) / 8;  // the first byte that is no blank (little-endian load)
      break;
    }
    q += 8;
  }
  while (q < e && *q == ' ') ++q;
  bool neg = q < e && *q == '-';
  q += neg;
  uint64_t v = 0;
  int digits = 0, scale = -1;
  for (; q < e; ++q) {
    unsigned d = static_cast<unsigned char>(*q) - '0';
    if (d < 10) {
      v = v * 10 + d;
      ++digits;
      scale += scale >= 0;
    } else if (*q == '.' && scale < 0) {
      scale = 0;
    } else {
      return false;
    }
  }
  if (digits > 0 && digits <= 18) {
    int64_t c = static_cast<int64_t>(v);
    out.SetNumber(Number::Exact(neg ? -c : c, scale < 0 ? 0 : scale));
    return true;
  }
  if (digits == 0 && !neg && scale < 0) {
    out.SetNumber(Number());  // all blanks
    return true;
  }
  return false;
}

constexpr uint64_t kEach = 0x0101010101010101ull;

// The value of eight decimal digits in a word, the first digit in the lowest byte.
// REQUIRES: every byte is a digit.
inline uint64_t EightDigits(uint64_t x) {
  x -= 0x30 * kEach;
  x = (x * 10 + (x >> 8)) & 0x00FF00FF00FF00FFull;
  x = (x * 100 + (x >> 16)) & 0x0000FFFF0000FFFFull;
  return (x * 10000 + (x >> 32)) & 0xFFFFFFFFull;
}

inline bool AllDigits(uint64_t x) {
  return (x & (0xF0 * kEach)) == 0x30 * kEach &&
         ((x + 0x06 * kEach) & (0xF0 * kEach)) == 0x30 * kEach;
}

inline uint64_t Load8(const char* p) {
  uint64_t x;
  std::memcpy(&x, p, 8);
  return x;
}

// The word of the `n` bytes before `end`, in its high bytes, with the other bytes `fill`.
inline uint64_t Word(const char* end, uint64_t keep, uint64_t fill) {
  return (Load8(end - 8) & keep) | (fill & ~keep);
}

// Eight digits yyyymmdd of a valid date; blank and bad dates go to Get.
inline bool DecodeDate(const char* p, Value& out) {
  const uint64_t x = Load8(p);
  if (!AllDigits(x)) return false;
  const uint64_t v = EightDigits(x);
  const int y = static_cast<int>(v / 10000), m = static_cast<int>(v / 100 % 100),
            d = static_cast<int>(v % 100);
  if (!ValidDate(y, m, d)) return false;
  out.SetDate(Date{JulianDay(y, m, d)});
  return true;
}

}  // namespace

namespace internal {
void BlankField(char* rec, const Field& f) {
  char* out = rec + f.offset;
  size_t w = static_cast<size_t>(f.width);
  if (IsFixedBinary(f.type) || (IsMemoType(f.type) && f.width == 4)) {
    std::memset(out, 0, w);
  } else if (f.type == type::kLogical) {
    out[0] = 'F';
  } else {
    std::memset(out, ' ', w);
  }
}
}  // namespace internal

Table::RowPlan Table::Plan(std::span<const int> fields) const {
  using Kind = RowPlan::Kind;
  RowPlan plan;
  for (int i : fields) {
    const Field& f = fields_[static_cast<size_t>(i)];
    RowPlan::Step s{.kind = Kind::kGet,
                    .offset = f.offset,
                    .width = f.width,
                    .field = i,
                    .null_bit = f.null_bit >= 0 ? null_flags_offset_ * 8 + f.null_bit : -1};
    const int places = f.width - (f.decimals > 0 ? f.decimals + 1 : 0);
    if (f.type == type::kCharacter) {
      s.kind = Kind::kText;
    } else if (f.type == type::kLogical) {
      s.kind = Kind::kLogical;
    } else if (f.type == type::kDate) {
      s.kind = Kind::kDate;
    } else if (f.type == type::kNumeric || f.type == type::kFloat) {
      s.kind = Kind::kNumber;
      // A word read ending at the last integer place must start inside the record.
      if (places >= 1 && places <= 8 && f.decimals <= 8 && f.offset + places >= 8) {
        s.kind = Kind::kFixed;
        s.places = static_cast<int8_t>(places);
        s.decimals = static_cast<int8_t>(f.decimals);
        s.keep = ~uint64_t{0} << (8 * (8 - places));
        s.keep_decimals = f.decimals == 0 ? 0 : ~uint64_t{0} << (8 * (8 - f.decimals));
        s.scale = 1;
        for (int k = 0; k < f.decimals; ++k) s.scale *= 10;
      }
    }
    plan.steps.push_back(s);
  }
  std::sort(plan.steps.begin(), plan.steps.end(),
            [](const RowPlan::Step& a, const RowPlan::Step& b) { return a.offset < b.offset; });
  return plan;
}

void Table::DecodeRow(std::string_view rec, const RowPlan& plan, std::span<Value> out) {
  using Kind = RowPlan::Kind;
  const char* base = rec.data();
  for (const RowPlan::Step& s : plan.steps) {
    Value& v = out[static_cast<size_t>(s.field)];
    const char* p = base + s.offset;
    if (s.null_bit >= 0 &&
        ((static_cast<unsigned char>(base[s.null_bit / 8]) >> (s.null_bit % 8)) & 1)) {
      v.SetNull();
      continue;
    }
    switch (s.kind) {
      case Kind::kFixed: {
        // Blanks, then digits, in the integer places; then the point and digits. Read a word at a
        // time without a branch on the digits; signs, trailing blanks and anything else go to
        // Get, which reads them as it always does.
        const uint64_t x = Word(p + s.places, s.keep, 0x20 * kEach);
        // Blanks are the bytes of high nibble 2: they must be 0x20 and stand before every digit.
        const uint64_t blank = ((~x) >> 4) & kEach;
        const uint64_t blanks = blank * 0xFF;
        const uint64_t y = x | (0x10 * kEach);
        // (y all digits leaves x bytes of high nibble 2 or 3.)
        bool ok = AllDigits(y) && ((blank * 0x0F) & x & (0x0F * kEach)) == 0 &&
                  (blanks & (blanks + 1)) == 0;
        uint64_t n = EightDigits(y);
        if (s.decimals > 0) {
          const uint64_t f = Word(p + s.width, s.keep_decimals, 0x30 * kEach);
          ok = ok && p[s.places] == '.' && AllDigits(f);
          n = n * s.scale + EightDigits(f);
        }
        if (ok) {
          v.SetNumber(Number::Exact(static_cast<int64_t>(n), s.decimals));
          continue;
        }
        break;
      }
      case Kind::kText:
        v.SetText(std::string_view(p, static_cast<size_t>(s.width)));
        continue;
      case Kind::kLogical: {
        const char c = p[0];
        v.SetLogical(c == 'T' || c == 't' || c == 'Y' || c == 'y');
        continue;
      }
      case Kind::kDate:
        if (DecodeDate(p, v)) continue;
        break;
      case Kind::kNumber:
        if (FastNumber(p, s.width, v)) continue;
        break;
      case Kind::kGet:
        break;
    }
    Get(rec, s.field, v);
  }
}

void Table::Get(std::string_view rec, int field, Value& out) {
  if (field < 0 || static_cast<size_t>(field) >= fields_.size()) {
    throw Error(kVariableNotFound,
                "Field number " + std::to_string(field) + " is not a field of " + path_.string());
  }
  const Field& f = fields_[field];
  if (f.null_bit >= 0 && IsNull(rec, field)) {
    out.SetNull();
    return;
  }
  const char* p = rec.data() + f.offset;
  std::string_view bytes(p, static_cast<size_t>(f.width));
  switch (f.type) {
    case type::kCharacter:
      out.SetText(bytes);
      return;
    case type::kVarchar:
    case type::kVarbinary: {
      size_t len = bytes.size();
      if (f.varlen_bit >= 0) {
        unsigned char byte = static_cast<unsigned char>(
            rec[static_cast<size_t>(null_flags_offset_ + f.varlen_bit / 8)]);
        if ((byte >> (f.varlen_bit % 8)) & 1) {
          len = std::min<size_t>(static_cast<unsigned char>(bytes.back()), bytes.size() - 1);
        }
      }
      out.SetText(bytes.substr(0, len));
      return;
    }
    case type::kNumeric:
    case type::kFloat: {
      if (FastNumber(p, f.width, out)) return;
      // A field of asterisks (another program's overflow mark) or other garbage reads as null.
      auto n = Number::Parse(bytes);
      if (n) {
        out.SetNumber(*n);
      } else {
        out.SetNull();
      }
      return;
    }
    case type::kLogical: {
      char c = p[0];
      out.SetLogical(c == 'T' || c == 't' || c == 'Y' || c == 'y');
      return;
    }
    case type::kDate: {
      Date d;
      if (!DateFromText(bytes, d)) d = Date{};
      out.SetDate(d);
      return;
    }
    case type::kInteger:
      out.SetNumber(Number::Int(static_cast<int32_t>(Le32(U(p)))));
      return;
    case type::kDouble: {
      double d;
      std::memcpy(&d, p, 8);
      out.SetNumber(Number::Double(d));
      return;
    }
    case type::kCurrency: {
      int64_t c;
      std::memcpy(&c, p, 8);
      out.SetNumber(Number::Exact(c, 4));
      return;
    }
    case type::kDateTime: {
      int32_t jd = static_cast<int32_t>(Le32(U(p)));
      int32_t ms = static_cast<int32_t>(Le32(U(p + 4)));
      // Like an unreadable date, a day outside 0001-01-01..9999-12-31 or a time outside the day
      // reads as blank.
      bool valid = jd >= 1721426 && jd <= 5373484 && ms >= 0 && ms < 86400000;
      out.SetDateTime(valid ? DateTime{jd, ms} : DateTime{});
      return;
    }
    default:
      if (IsMemoType(f.type)) {
        std::string m = ReadMemo(bytes, f);
        out.SetText(m);
        return;
      }
      out.SetNull();
  }
}

bool Table::ReadsNull(std::string_view rec, int field) {
  if (field < 0 || static_cast<size_t>(field) >= fields_.size()) {
    throw Error(kVariableNotFound,
                "Field number " + std::to_string(field) + " is not a field of " + path_.string());
  }
  const Field& f = fields_[static_cast<size_t>(field)];
  if (f.null_bit >= 0 && IsNull(rec, field)) return true;
  switch (f.type) {
    case type::kCharacter:
    case type::kVarchar:
    case type::kVarbinary:
    case type::kLogical:
    case type::kDate:
    case type::kInteger:
    case type::kDouble:
    case type::kCurrency:
    case type::kDateTime:
      return false;
    case type::kNumeric:
    case type::kFloat: {
      const char* p = rec.data() + f.offset;
      Value v;
      if (FastNumber(p, f.width, v)) return false;
      return !Number::Parse(std::string_view(p, static_cast<size_t>(f.width)));
    }
    default: {
      // A memo reads its block (and raises what that raises); a type without a decoding is null.
      Value v;
      Get(rec, field, v);
      return v.is_null();
    }
  }
}

void Table::SetNullBit(char* record, int bit, bool on) const {
  unsigned char* b = U(record + null_flags_offset_ + bit / 8);
  if (on) {
    *b = static_cast<unsigned char>(*b | (1u << (bit % 8)));
  } else {
    *b = static_cast<unsigned char>(*b & ~(1u << (bit % 8)));
  }
}

void Table::EncodeField(int field, const Value& v, char* record) const {
  const Field& f = fields_[field];
  char* out = record + f.offset;
  size_t w = static_cast<size_t>(f.width);
  auto mismatch = [&]() -> Error {
    return Error(kDataTypeMismatch, "Data type mismatch: " + v.Debug() + " for field " + f.name +
                                        " " + TypeText(f) + " of " + path_.string());
  };
  if (v.is_null()) {
    if (!f.nullable) {
      throw Error(kFieldNullNotAllowed,
                  "Field " + f.name + " does not accept null values (" + path_.string() + ")");
    }
    bool binary = IsFixedBinary(f.type) || (IsMemoType(f.type) && f.width == 4);
    std::memset(out, binary ? 0 : ' ', w);
    SetNullBit(record, f.null_bit, true);
    if (f.varlen_bit >= 0) SetNullBit(record, f.varlen_bit, false);
    return;
  }
  if (f.null_bit >= 0) SetNullBit(record, f.null_bit, false);
  switch (f.type) {
    case type::kCharacter:
    case type::kVarchar:
    case type::kVarbinary: {
      if (!v.is_text()) throw mismatch();
      const std::string& s = v.text();
      size_t n = std::min(s.size(), w);
      std::memcpy(out, s.data(), n);
      std::memset(out + n, ' ', w - n);
      if (f.varlen_bit >= 0) {
        bool short_value = s.size() < w;
        if (short_value) {
          std::memset(out + n, 0, w - n);
          out[w - 1] = static_cast<char>(n);
        }
        SetNullBit(record, f.varlen_bit, short_value);
      }
      return;
    }
    case type::kNumeric:
    case type::kFloat: {
      if (!v.is_number()) throw mismatch();
      std::string s = v.number().Format(f.decimals);
      if (s.size() > w) {
        throw Error(kNumericOverflow, "Numeric overflow: " + s + " does not fit field " + f.name +
                                          " " + TypeText(f) + " of " + path_.string());
      }
      std::memset(out, ' ', w - s.size());
      std::memcpy(out + (w - s.size()), s.data(), s.size());
      return;
    }
    case type::kLogical:
      if (!v.is_logical()) throw mismatch();
      out[0] = v.logical() ? 'T' : 'F';
      return;
    case type::kDate: {
      Date d;
      if (v.is_date()) {
        d = v.date();
      } else if (v.is_datetime()) {
        d = Date{v.datetime().jd};
      } else {
        throw mismatch();
      }
      std::string s = DateToText(d);
      std::memcpy(out, s.data(), 8);
      return;
    }
    case type::kInteger: {
      if (!v.is_number()) throw mismatch();
      Number r = v.number().Round(0);
      double d = r.ToDouble();
      if (d > 2147483647.0 || d < -2147483648.0) {
        throw Error(kNumericOverflow,
                    "Numeric overflow: " + r.ToString() + " does not fit integer field " + f.name);
      }
      int32_t i = static_cast<int32_t>(r.exact() ? r.coefficient() : static_cast<int64_t>(d));
      PutLe32(U(out), static_cast<uint32_t>(i));
      return;
    }
    case type::kDouble: {
      if (!v.is_number()) throw mismatch();
      double d = v.number().ToDouble();
      std::memcpy(out, &d, 8);
      return;
    }
    case type::kCurrency: {
      if (!v.is_number()) throw mismatch();
      Number r = v.number().Round(4);
      int64_t c;
      if (r.exact() && r.scale() <= 4) {
        Number scaled = r * Number::Int(10000);
        if (!scaled.exact()) throw Error(kNumericOverflow, "Numeric overflow in field " + f.name);
        c = scaled.Round(0).coefficient();
      } else {
        throw Error(kNumericOverflow, "Numeric overflow in field " + f.name);
      }
      std::memcpy(out, &c, 8);
      return;
    }
    case type::kDateTime: {
      DateTime t;
      if (v.is_datetime()) {
        t = v.datetime();
      } else if (v.is_date()) {
        t = DateTime{v.date().jd, 0};
      } else {
        throw mismatch();
      }
      PutLe32(U(out), static_cast<uint32_t>(t.jd));
      PutLe32(U(out + 4), static_cast<uint32_t>(t.ms));
      return;
    }
    default:
      throw Error(kDataTypeMismatch, "field " + f.name + " cannot be written directly");
  }
}

std::string Table::BlankRecord() const {
  std::string rec(record_length_, ' ');
  if (null_flags_offset_ >= 0) {
    std::memset(rec.data() + null_flags_offset_, 0, static_cast<size_t>(null_flags_width_));
  }
  for (const Field& f : fields_) BlankField(rec.data(), f);
  return rec;
}

}  // namespace velk::engine::dbf
