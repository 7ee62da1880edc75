// Decodes the scan benchmark's table record by record through Table::Record and Table::Get into
// one reused row of values, as a query's scan does.
//
//   dbf_scan TABLE all|narrow
//
// "all" decodes every field of every record; "narrow" decodes five fields of sixty. Prints the
// record count and a checksum of what it decoded, so that the work cannot be skipped.

#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include "bench/dbf_scan/survey_layout.h"
#include "engine/error.h"

namespace {

using velk::engine::Value;
namespace dbf = velk::engine::dbf;

uint64_t Fold(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Text:
      return v.text().size();
    case Value::Kind::Number:
      return static_cast<uint64_t>(v.number().coefficient());
    case Value::Kind::Logical:
      return v.logical() ? 1 : 0;
    case Value::Kind::Date:
      return static_cast<uint64_t>(v.date().jd);
    default:
      return 0;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string_view mode = argc == 3 ? argv[2] : "";
  if (mode != "all" && mode != "narrow") {
    std::fputs("usage: dbf_scan TABLE all|narrow\n", stderr);
    return 2;
  }
  try {
    auto t = dbf::Table::Open(argv[1], dbf::OpenMode::kReadOnly);
    std::vector<int> fields;
    if (mode == "all") {
      for (int i = 0; i < static_cast<int>(t->fields().size()); ++i) fields.push_back(i);
    } else {
      for (int i : velk::bench::kNarrowFields) fields.push_back(i);
    }
    std::vector<Value> row(t->fields().size());
    uint64_t sum = 0;
    const uint32_t n = t->RecordCount();
    const auto plan = t->Plan(fields);
    for (uint32_t r = 1; r <= n; ++r) {
      std::string_view rec = t->Record(r);
      t->DecodeRow(rec, plan, row);
      for (int i : fields) sum += Fold(row[i]);
    }
    std::printf("%u records, checksum %llu\n", n, static_cast<unsigned long long>(sum));
  } catch (const velk::engine::Error& e) {
    std::fprintf(stderr, "dbf_scan: %s (error %d)\n", e.what(), e.code());
    return 1;
  }
  return 0;
}
