// Index and filter workloads of the engine, each run as its own process by bench/index/run.sh.
//
//   index_bench gen DIR        writes DIR/keys.dbf (1,000,000 records: a 12-byte text key, a
//   number)
//                              and DIR/keys.csv, DIR/probes.csv (the same keys shuffled) for SQLite
//   index_bench build DIR      builds a tag on the text key and writes it to DIR/keys.cdx, as a
//                              database writes its B-tree to its file
//   index_bench seek DIR       builds the tag, then seeks every probe key once, summing the
//                              record numbers found (what the index alone holds)
//   index_bench filter TABLE   scans the scan benchmark's survey table through a work area with a
//                              two-condition filter, decoding every field of the records it shows
//
// Each prints a count and a checksum so that no work can be skipped.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/dbf/table.h"
#include "engine/error.h"
#include "engine/session/session.h"

namespace {

using velk::engine::Session;
using velk::engine::Value;
using velk::engine::WorkArea;
namespace dbf = velk::engine::dbf;
namespace fs = velk::engine::fs;

constexpr uint32_t kKeys = 1000000;

uint64_t Mix(uint64_t& s) {
  uint64_t z = (s += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::string KeyOf(uint64_t v) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string k(12, ' ');
  for (char& c : k) {
    c = kAlphabet[v % 36];
    v /= 36;
  }
  return k;
}

int Gen(const fs::Path& dir) {
  std::vector<std::string> keys;
  keys.reserve(kKeys);
  uint64_t seed = 42;
  for (uint32_t i = 0; i < kKeys; ++i) keys.push_back(KeyOf(Mix(seed)));
  {
    auto t = dbf::Table::Create(
        dir / "keys.dbf", std::vector<dbf::FieldSpec>{{.name = "k", .type = 'C', .width = 12},
                                                      {.name = "n", .type = 'N', .width = 8}});
    std::vector<Value> row(2);
    for (uint32_t i = 0; i < kKeys; ++i) {
      row[0] = Value::Text(keys[i]);
      row[1] = Value::Int(i);
      t->Append(row);
    }
  }
  std::ofstream csv(dir / "keys.csv");
  for (uint32_t i = 0; i < kKeys; ++i) csv << keys[i] << ',' << i << '\n';
  for (uint32_t i = kKeys - 1; i > 0; --i) std::swap(keys[i], keys[Mix(seed) % (i + 1)]);
  std::ofstream probes(dir / "probes.csv");
  for (const auto& k : keys) probes << k << '\n';
  std::printf("%u keys\n", kKeys);
  return 0;
}

int Build(const fs::Path& dir, bool seek) {
  Session s;
  WorkArea& a = s.UseFile(dir / "keys.dbf", {.mode = dbf::OpenMode::kExclusive});
  a.IndexOn("k", "k", false, {}, true);
  if (!seek) {
    std::printf("%u keys indexed\n", a.RecCount());
    return 0;
  }
  std::ifstream in(dir / "probes.csv");
  std::string line;
  uint64_t found = 0, sum = 0;
  Value key = Value::Text("");
  while (std::getline(in, line)) {
    key.SetText(line);
    if (a.Seek(key)) {
      ++found;
      sum += a.Recno();
    }
  }
  std::printf("%llu found, checksum %llu\n", static_cast<unsigned long long>(found),
              static_cast<unsigned long long>(sum));
  return 0;
}

int Filter(const fs::Path& table) {
  Session s;
  WorkArea& a = s.UseFile(table, {.mode = dbf::OpenMode::kReadOnly});
  // Two conditions of the kind the screens set: a code and a logical field.
  a.SetFilter("Q101 <= 1 AND FLAG0");
  std::vector<int> all;
  for (size_t i = 0; i < a.columns().size(); ++i) all.push_back(static_cast<int>(i));
  auto plan = a.table().Plan(all);
  std::vector<Value> row(all.size());
  uint64_t shown = 0, sum = 0;
  for (a.GoTop(); !a.Eof(); a.Skip()) {
    a.table().DecodeRow(a.table().Record(a.Recno()), plan, row);
    ++shown;
    sum += row[0].number().coefficient();
  }
  std::printf("%llu shown, checksum %llu\n", static_cast<unsigned long long>(shown),
              static_cast<unsigned long long>(sum));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: index_bench gen|build|seek DIR, or index_bench filter TABLE\n", stderr);
    return 2;
  }
  std::string mode = argv[1];
  try {
    if (mode == "gen") return Gen(argv[2]);
    if (mode == "build") return Build(argv[2], false);
    if (mode == "seek") return Build(argv[2], true);
    if (mode == "filter") return Filter(argv[2]);
  } catch (const velk::engine::Error& e) {
    std::fprintf(stderr, "index_bench: %s (error %d)\n", e.what(), e.code());
    return 1;
  }
  std::fputs("index_bench: unknown mode\n", stderr);
  return 2;
}
