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
  RowPlan plan;
  for (int i : fields) {
    const Field& f = fields_[static_cast<size_t>(i)];
    if (f.null_bit >= 0) {
      plan.other.push_back(i);
    } else if (f.type == type::kNumeric || f.type == type::kFloat) {
      plan.numeric.push_back(i);
    } else if (f.type == type::kCharacter) {
      plan.text.push_back(i);
    } else if (f.type == type::kLogical) {
      plan.logical.push_back(i);
    } else if (f.type == type::kDate) {
      plan.date.push_back(i);
    } else {
      plan.other.push_back(i);
    }
  }
  return plan;
}

void Table::DecodeRow(std::string_view rec, const RowPlan& plan, std::span<Value> out) {
  const char* base = rec.data();
  for (int i : plan.numeric) {
    const Field& f = fields_[static_cast<size_t>(i)];
    if (!FastNumber(base + f.offset, f.width, out[static_cast<size_t>(i)])) {
      Get(rec, i, out[static_cast<size_t>(i)]);
    }
  }
  for (int i : plan.text) {
    const Field& f = fields_[static_cast<size_t>(i)];
    out[static_cast<size_t>(i)].SetText(
        std::string_view(base + f.offset, static_cast<size_t>(f.width)));
  }
  for (int i : plan.logical) {
    char c = base[fields_[static_cast<size_t>(i)].offset];
    out[static_cast<size_t>(i)].SetLogical(c == 'T' || c == 't' || c == 'Y' || c == 'y');
  }
  for (int i : plan.date) {
    // Eight digits yyyymmdd of a valid date, else the general reader (blank or bad dates).
    const char* d = base + fields_[static_cast<size_t>(i)].offset;
    int v[8];
    bool digits = true;
    for (int k = 0; k < 8; ++k) {
      v[k] = d[k] - '0';
      digits &= v[k] >= 0 && v[k] <= 9;
    }
    int y = v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3], m = v[4] * 10 + v[5],
        dd = v[6] * 10 + v[7];
    if (digits && ValidDate(y, m, dd)) {
      out[static_cast<size_t>(i)].SetDate(Date{JulianDay(y, m, dd)});
    } else {
      Get(rec, i, out[static_cast<size_t>(i)]);
    }
  }
  for (int i : plan.other) Get(rec, i, out[static_cast<size_t>(i)]);
}

bool Table::IsNull(std::string_view rec, int field) const {
  int bit = fields_[field].null_bit;
  if (bit < 0) return false;
  unsigned char byte =
      static_cast<unsigned char>(rec[static_cast<size_t>(null_flags_offset_ + bit / 8)]);
  return (byte >> (bit % 8)) & 1;
}

void Table::Get(std::string_view rec, int field, Value& out) {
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
