// The run-shaped workload (r) of command_bench written by hand for its one query, as the practical
// limit of the engine's general join; and a plain read of the same files, as the physical limit.
//
//   hand_join join DIR OUT.dbf   the query: loadcntl INNER JOIN dec31m, LEFT JOIN t1..t8 on the
//                                person key with the year conditions, the restriction dv1 >= 10000,
//                                26 columns into OUT.dbf in the engine's own table form; prints
//                                the row count
//   hand_join read DIR           reads every byte of the files the query reads; prints a checksum
//
// What makes it hand-written: conditions are tested on the field bytes as the tables stream through
// one window, the restriction is pushed down to the table it reads, each build side keeps only the
// bytes of its output fields, packed, with an open-addressing table on the 8-byte key (unique per
// table and year in the survey, and checked), and the output records are those bytes copied.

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

const char* const kTables[] = {"loadcntl", "dec31m", "t1", "t2", "t3",
                               "t4",       "t5",     "t6", "t7", "t8"};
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

// A build side: of the records of one table whose year field holds 1996 and that pass the test
// `make_keep(table)` returns, the bytes of the output fields, packed one row after another, by
// person key.
struct Side {
  std::vector<DbfField> fields;  // the output fields, as in the table
  uint32_t width = 0;            // of a packed row
  std::vector<char> rows;
  std::unique_ptr<KeyTable> keys;
  const char* Row(uint32_t i) const { return rows.data() + size_t{i} * width; }
};

template <class MakeKeep>
Side Build(const std::string& path, std::string_view year, const std::vector<std::string>& out,
           MakeKeep make_keep) {
  DbfBytes t(path);
  auto keep = make_keep(t);
  Side s;
  for (const std::string& name : out) {
    s.fields.push_back(t.Field(name));
    s.width += static_cast<uint32_t>(s.fields.back().width);
  }
  const DbfField key = t.Field("personid");
  const DbfField y = t.Field(year);
  s.rows.reserve(size_t{t.records()} * s.width);
  s.keys = std::make_unique<KeyTable>(t.records());
  uint32_t n = 0;
  t.Scan([&](const char* rec) {
    if (rec[0] == '*' || IntOf(rec + y.offset, y.width, 0) != 1996 || !keep(rec)) return;
    const size_t at = s.rows.size();
    s.rows.resize(at + s.width);
    char* to = s.rows.data() + at;
    for (const DbfField& f : s.fields) {
      std::memcpy(to, rec + f.offset, static_cast<size_t>(f.width));
      to += f.width;
    }
    s.keys->Insert(KeyOf(rec + key.offset), n++);
  });
  return s;
}

struct Column {
  std::string name;
  DbfField field;
  int side;         // -1 the person table, else the build side
  uint32_t at = 0;  // in the person record or the side's packed row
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
  for (const Column& c : cols)
    descriptor(c.name, c.field.type, c.field.width, c.field.decimals, 0x02);
  descriptor("_NullFlags", '0', static_cast<int>((cols.size() + 7) / 8), 0, 0x05);
  h[d] = '\r';
  return h;
}

// The output columns: the person table's year and key, the year table's weight and three
// variables, then three variables of each of the first four unit tables and two of the others.
std::vector<std::vector<std::string>> SideColumns() {
  std::vector<std::vector<std::string>> c = {{"icswt26", "dv1", "dv2", "dfill0"}};
  for (int t = 1; t <= kUnits; ++t) {
    c.emplace_back();
    for (char v : std::string(t <= 4 ? "abc" : "ab"))
      c.back().push_back("t" + std::to_string(t) + v);
  }
  return c;
}

int Join(const std::string& dir, const std::string& out_path) {
  const std::vector<std::vector<std::string>> side_columns = SideColumns();
  std::vector<Side> sides;
  // The year table keeps only what the inner join and the restriction let through: the weight
  // above zero and dv1 >= 10000.
  sides.push_back(Build(dir + "/dec31m.dbf", "year26", side_columns[0], [](const DbfBytes& t) {
    return [w = t.Field("icswt26"), d = t.Field("dv1")](const char* rec) {
      return Positive(rec + w.offset, w.width) && IntOf(rec + d.offset, d.width, -1) >= 10000;
    };
  }));
  const auto all = [](const DbfBytes&) { return [](const char*) { return true; }; };
  for (int t = 1; t <= kUnits; ++t) {
    sides.push_back(Build(dir + "/t" + std::to_string(t) + ".dbf", "year" + std::to_string(30 + t),
                          side_columns[t], all));
  }
  DbfBytes persons(dir + "/loadcntl.dbf");
  std::vector<Column> cols = {{"year", persons.Field("year99"), -1},
                              {"personid", persons.Field("personid"), -1}};
  cols[0].at = static_cast<uint32_t>(cols[0].field.offset);
  cols[1].at = static_cast<uint32_t>(cols[1].field.offset);
  for (size_t s = 0; s < sides.size(); ++s) {
    uint32_t at = 0;
    for (size_t f = 0; f < sides[s].fields.size(); ++f) {
      const std::string name = s == 0 && f == 0 ? "aicswt26" : side_columns[s][f];
      cols.push_back({name, sides[s].fields[f], static_cast<int>(s), at});
      at += static_cast<uint32_t>(sides[s].fields[f].width);
    }
  }
  uint32_t record_length = 1;
  for (const Column& c : cols) record_length += static_cast<uint32_t>(c.field.width);
  const uint32_t flags_at = record_length;
  const uint32_t flags_width = static_cast<uint32_t>((cols.size() + 7) / 8);
  record_length += flags_width;

  std::FILE* out = std::fopen(out_path.c_str(), "wb");
  if (!out) throw std::runtime_error("cannot write " + out_path);
  std::string header = Header(cols, 0, record_length);
  std::fwrite(header.data(), 1, header.size(), out);
  const DbfField key = persons.Field("personid");
  const DbfField year99 = persons.Field("year99");
  std::vector<const char*> match(sides.size());
  std::string buffer;
  buffer.reserve(1 << 20);
  uint32_t rows = 0;
  persons.Scan([&](const char* p) {
    if (p[0] == '*' || IntOf(p + year99.offset, year99.width, 0) != 1996) return;
    const uint64_t k = KeyOf(p + key.offset);
    for (size_t s = 0; s < sides.size(); ++s) {
      const uint32_t m = sides[s].keys->Find(k);
      if (s == 0 && m == KeyTable::kEmpty) return;
      match[s] = m == KeyTable::kEmpty ? nullptr : sides[s].Row(m);
    }
    const size_t start = buffer.size();
    buffer.resize(start + record_length);
    char* o = buffer.data() + start;
    o[0] = ' ';
    std::memset(o + flags_at, 0, flags_width);
    char* to = o + 1;
    for (size_t c = 0; c < cols.size(); ++c) {
      const Column& col = cols[c];
      const char* src = col.side < 0 ? p : match[static_cast<size_t>(col.side)];
      if (src) {
        std::memcpy(to, src + col.at, static_cast<size_t>(col.field.width));
      } else {
        std::memset(to, ' ', static_cast<size_t>(col.field.width));
        o[flags_at + c / 8] = static_cast<char>(o[flags_at + c / 8] | (1 << (c % 8)));
      }
      to += col.field.width;
    }
    ++rows;
    if (buffer.size() > (1 << 20) - record_length) {
      std::fwrite(buffer.data(), 1, buffer.size(), out);
      buffer.clear();
    }
  });
  buffer += '\x1A';
  std::fwrite(buffer.data(), 1, buffer.size(), out);
  header = Header(cols, rows, record_length);
  std::fseek(out, 0, SEEK_SET);
  std::fwrite(header.data(), 1, 32, out);
  const bool failed = std::ferror(out) != 0;
  if (std::fclose(out) != 0 || failed) throw std::runtime_error("cannot write " + out_path);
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
