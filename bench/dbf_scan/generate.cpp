// Writes the scan benchmark's table: 200,000 records (or the count given) of the survey layout,
// with values drawn from a fixed seed so that every run measures the same bytes.
//
//   dbf_generate TABLE [RECORDS]

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/dbf_scan/survey_layout.h"
#include "bench/support/lcg.h"
#include "engine/error.h"

namespace {

using velk::engine::Date;
using velk::engine::Number;
using velk::engine::Value;
namespace dbf = velk::engine::dbf;

using velk::bench::Lcg;

int64_t Pow10(int n) {
  int64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

std::string Words(Lcg& g, int width) {
  static const char* const kWords[] = {"farm",  "office",  "retail", "school", "nurse",   "driver",
                                       "clerk", "builder", "north",  "river",  "village", "centre"};
  std::string s;
  int target = static_cast<int>(g.Below(width + 1));  // texts are partly filled, as answers are
  while (static_cast<int>(s.size()) < target) {
    if (!s.empty()) s += ' ';
    s += kWords[g.Below(12)];
  }
  if (static_cast<int>(s.size()) > width) s.resize(static_cast<size_t>(width));
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fputs("usage: dbf_generate TABLE [RECORDS]\n", stderr);
    return 2;
  }
  const long records = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 200000;
  if (records <= 0) {
    std::fputs("dbf_generate: RECORDS must be positive\n", stderr);
    return 2;
  }
  try {
    const auto specs = velk::bench::SurveyLayout();
    auto t = dbf::Table::Create(argv[1], specs);
    Lcg g(0x9E3779B97F4A7C15ull);
    std::vector<Value> row(specs.size());
    const int32_t first_day = velk::engine::JulianDay(1990, 1, 1);
    for (long r = 1; r <= records; ++r) {
      for (size_t i = 0; i < specs.size(); ++i) {
        const dbf::FieldSpec& f = specs[i];
        Value& v = row[i];
        if (i == 0) {
          v = Value::Int(r);
        } else if (i == 1) {
          v = Value::Int(r / 3 + 1);
        } else if (i == 2) {
          v = Value::Int(r % 3 + 1);
        } else if (i == 3) {
          v = Value::Int(1996 + r % 10);
        } else if (f.type == 'N') {
          int digits = f.width - (f.decimals > 0 ? f.decimals + 1 : 0);
          int64_t limit = Pow10(digits + f.decimals);
          v = Value::Num(Number::Exact(g.Below(limit), f.decimals));
        } else if (f.type == 'C') {
          v = Value::Text(f.width <= 6 ? std::to_string(g.Below(Pow10(f.width)))
                                       : Words(g, f.width));
        } else if (f.type == 'L') {
          v = Value::Logical(g.Below(2) == 1);
        } else {
          v = Value::Day(Date{first_day + static_cast<int32_t>(g.Below(12000))});
        }
      }
      t->Append(row);
    }
  } catch (const velk::engine::Error& e) {
    std::fprintf(stderr, "dbf_generate: %s (error %d)\n", e.what(), e.code());
    return 1;
  }
  return 0;
}
