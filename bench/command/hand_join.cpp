// The run-shaped workload (r) of command_bench written by hand for its one query, as the practical
// limit of the engine's general join; and a plain read of the same files, as the physical limit.
//
//   hand_join join DIR OUT.dbf   the query: loadcntl INNER JOIN dec31m, LEFT JOIN t1..t8 on the
//                                person key with the year conditions, the restriction dv1 >= 10000,
//                                26 columns into OUT.dbf in the engine's own table form; prints
//                                the row count
//   hand_join read DIR           reads every byte of the files the query reads; prints a checksum
//
// What makes it hand-written: the tables are read whole, conditions are tested on the field bytes,
// each build side is an open-addressing table on the 8-byte key (unique per table and year in the
// survey, and checked), and output fields are copied as bytes into the output records.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bench/support/dbf_bytes.h"

namespace {

using velk::bench::DbfBytes;
using velk::bench::DbfField;

const char* const kTables[] = {"loadcntl", "dec31m", "t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8"};
constexpr int kUnits = 8;

// The integer in a numeric field's bytes (blanks before and after, an optional minus sign); fields
// with anything else read as `fallback`.
int64_t IntOf(const char* p, int width, int64_t fallback) {
  int i = 0;
  while (i < width && p[i] == ' ') ++i;
  bool neg = i < width && p[i] == '-';
  if (neg) ++i;
  int64_t v = 0;
  int digits = 0;
  for (; i < width && p[i] >= '0' && p[i] <= '9'; ++i, ++digits) v = v * 10 + (p[i] - '0');
  while (i < width && p[i] == ' ') ++i;
  if (i != width || digits == 0) return fallback;
  return neg ? -v : v;
}

// Whether a numeric field holds a number above zero: no sign and a digit other than 0.
bool Positive(const char* p, int width) {
  bool nonzero = false;
  for (int i = 0; i < width; ++i) {
    if (p[i] == '-') return false;
    nonzero |= p[i] >= '1' && p[i] <= '9';
  }
  return nonzero;
}

uint64_t KeyOf(const char* p) {
  uint64_t k;
  std::memcpy(&k, p, 8);
  return k;
}

// Record numbers by key, open addressing with linear probing.
class KeyTable {
 public:
  explicit KeyTable(uint32_t rows) {
    bits_ = 4;
    while ((uint64_t{1} << bits_) < uint64_t{rows} * 2) ++bits_;
    slots_.assign(size_t{1} << bits_, Slot{0, kEmpty});
  }
  void Insert(uint64_t key, uint32_t row) {
    for (size_t i = Home(key);; i = (i + 1) & Mask()) {
      if (slots_[i].row == kEmpty) {
        slots_[i] = {key, row};
        return;
      }
      if (slots_[i].key == key) throw std::runtime_error("a person key occurs twice");
    }
  }
  uint32_t Find(uint64_t key) const {
    for (size_t i = Home(key);; i = (i + 1) & Mask()) {
      if (slots_[i].row == kEmpty || slots_[i].key == key) return slots_[i].row;
    }
  }
  static constexpr uint32_t kEmpty = UINT32_MAX;

 private:
  struct Slot {
    uint64_t key;
    uint32_t row;
  };
  size_t Home(uint64_t key) const { return (key * 0x9E3779B97F4A7C15ull) >> (64 - bits_); }
  size_t Mask() const { return slots_.size() - 1; }
  int bits_;
  std::vector<Slot> slots_;
};

// A build side: the records of one table whose year field holds 1996 (and, when given, whose
// `positive` field is above zero), by person key.
struct Side {
  std::unique_ptr<DbfBytes> table;
  std::unique_ptr<KeyTable> keys;
};

Side Build(const std::string& path, std::string_view year, std::string_view positive) {
  Side s{std::make_unique<DbfBytes>(path), nullptr};
  const DbfBytes& t = *s.table;
  const DbfField& key = t.Field("personid");
  const DbfField& y = t.Field(year);
  const DbfField* pos = positive.empty() ? nullptr : &t.Field(positive);
  s.keys = std::make_unique<KeyTable>(t.records());
  for (uint32_t r = 0; r < t.records(); ++r) {
    const char* rec = t.Record(r);
    if (rec[0] == '*' || IntOf(rec + y.offset, y.width, 0) != 1996) continue;
    if (pos && !Positive(rec + pos->offset, pos->width)) continue;
    s.keys->Insert(KeyOf(rec + key.offset), r);
  }
  return s;
}

struct Column {
  int side;  // 0 loadcntl, 1 dec31m, 2.. the unit tables
  const DbfField* field;
  std::string name;
};

void PutU16(char* p, uint32_t v) {
  p[0] = static_cast<char>(v & 0xFF);
  p[1] = static_cast<char>(v >> 8);
}
void PutU32(char* p, uint32_t v) {
  PutU16(p, v & 0xFFFF);
  PutU16(p + 2, v >> 16);
}

// The header of a 0x30 table whose fields are all nullable, as the engine writes a query's result
// (docs/formats/dbf.md §1-§5).
std::string Header(const std::vector<Column>& cols, uint32_t records, uint32_t record_length) {
  const uint32_t length = 32 + 32 * (static_cast<uint32_t>(cols.size()) + 1) + 1 + 263;
  std::string h(length, '\0');
  h[0] = 0x30;
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  h[1] = static_cast<char>(tm.tm_year);
  h[2] = static_cast<char>(tm.tm_mon + 1);
  h[3] = static_cast<char>(tm.tm_mday);
  PutU32(&h[4], records);
  PutU16(&h[8], length);
  PutU16(&h[10], record_length);
  h[29] = 0x03;
  uint32_t offset = 1;
  size_t d = 32;
  auto descriptor = [&](const std::string& name, char type, int width, int decimals, char flags) {
    std::memcpy(&h[d], name.data(), std::min<size_t>(name.size(), 10));
    h[d + 11] = type;
    PutU32(&h[d + 12], offset);
    h[d + 16] = static_cast<char>(width);
    h[d + 17] = static_cast<char>(decimals);
    h[d + 18] = flags;
    offset += static_cast<uint32_t>(width);
    d += 32;
  };
  for (const Column& c : cols) descriptor(c.name, c.field->type, c.field->width, c.field->decimals, 0x02);
  descriptor("_NullFlags", '0', static_cast<int>((cols.size() + 7) / 8), 0, 0x05);
  h[d] = '\r';
  return h;
}

int Join(const std::string& dir, const std::string& out_path) {
  const DbfBytes persons(dir + "/loadcntl.dbf");
  std::vector<Side> sides;
  sides.push_back(Build(dir + "/dec31m.dbf", "year26", "icswt26"));
  for (int t = 1; t <= kUnits; ++t) {
    sides.push_back(Build(dir + "/t" + std::to_string(t) + ".dbf", "year" + std::to_string(30 + t), ""));
  }
  const DbfBytes& year = *sides[0].table;
  std::vector<Column> cols = {{0, &persons.Field("year99"), "year"},
                              {0, &persons.Field("personid"), "personid"},
                              {1, &year.Field("icswt26"), "aicswt26"},
                              {1, &year.Field("dv1"), "dv1"},
                              {1, &year.Field("dv2"), "dv2"},
                              {1, &year.Field("dfill0"), "dfill0"}};
  for (int t = 1; t <= kUnits; ++t) {
    for (char c : std::string(t <= 4 ? "abc" : "ab")) {
      const std::string name = "t" + std::to_string(t) + c;
      cols.push_back({t + 1, &sides[t].table->Field(name), name});
    }
  }
  uint32_t record_length = 1;
  std::vector<uint32_t> out_offset;
  for (const Column& c : cols) {
    out_offset.push_back(record_length);
    record_length += static_cast<uint32_t>(c.field->width);
  }
  const uint32_t flags_at = record_length;
  const uint32_t flags_width = static_cast<uint32_t>((cols.size() + 7) / 8);
  record_length += flags_width;

  const DbfField& key = persons.Field("personid");
  const DbfField& year99 = persons.Field("year99");
  const DbfField& dv1 = year.Field("dv1");
  std::string out;
  out.reserve(size_t{persons.records()} * record_length);
  std::vector<const char*> match(kUnits + 2);
  std::vector<char> rec_out(record_length);
  uint32_t rows = 0;
  for (uint32_t r = 0; r < persons.records(); ++r) {
    const char* p = persons.Record(r);
    if (p[0] == '*' || IntOf(p + year99.offset, year99.width, 0) != 1996) continue;
    const uint64_t k = KeyOf(p + key.offset);
    const uint32_t y = sides[0].keys->Find(k);
    if (y == KeyTable::kEmpty) continue;
    match[0] = p;
    match[1] = year.Record(y);
    if (IntOf(match[1] + dv1.offset, dv1.width, -1) < 10000) continue;
    for (int t = 1; t <= kUnits; ++t) {
      const uint32_t m = sides[t].keys->Find(k);
      match[t + 1] = m == KeyTable::kEmpty ? nullptr : sides[t].table->Record(m);
    }
    char* o = rec_out.data();
    o[0] = ' ';
    std::memset(o + flags_at, 0, flags_width);
    for (size_t c = 0; c < cols.size(); ++c) {
      const char* src = match[cols[c].side];
      if (src) {
        std::memcpy(o + out_offset[c], src + cols[c].field->offset, cols[c].field->width);
      } else {
        std::memset(o + out_offset[c], ' ', cols[c].field->width);
        o[flags_at + c / 8] = static_cast<char>(o[flags_at + c / 8] | (1 << (c % 8)));
      }
    }
    out.append(rec_out.data(), record_length);
    ++rows;
  }
  out += '\x1A';
  std::FILE* f = std::fopen(out_path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + out_path);
  const std::string header = Header(cols, rows, record_length);
  const bool written = std::fwrite(header.data(), 1, header.size(), f) == header.size() &&
                       std::fwrite(out.data(), 1, out.size(), f) == out.size();
  if (std::fclose(f) != 0 || !written) throw std::runtime_error("cannot write " + out_path);
  std::printf("%u\n", rows);
  return 0;
}

int Read(const std::string& dir) {
  std::vector<uint64_t> buffer(1 << 15);
  uint64_t sum = 0, bytes = 0;
  for (const char* name : kTables) {
    const std::string path = dir + "/" + name + ".dbf";
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) throw std::runtime_error("cannot open " + path);
    size_t got;
    while ((got = std::fread(buffer.data(), 1, buffer.size() * 8, f)) > 0) {
      bytes += got;
      if (got < buffer.size() * 8) {
        std::memset(reinterpret_cast<char*>(buffer.data()) + got, 0, buffer.size() * 8 - got);
      }
      for (size_t i = 0; i < (got + 7) / 8; ++i) sum += buffer[i];
    }
    std::fclose(f);
  }
  std::printf("%llu bytes, checksum %llu\n", static_cast<unsigned long long>(bytes),
              static_cast<unsigned long long>(sum));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "join" && argc == 4) return Join(argv[2], argv[3]);
    if (mode == "read" && argc == 3) return Read(argv[2]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "hand_join: %s\n", e.what());
    return 1;
  }
  std::fputs("usage: hand_join join DIR OUT.dbf | hand_join read DIR\n", stderr);
  return 2;
}
