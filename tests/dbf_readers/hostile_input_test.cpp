// The reader against damaged bytes: cases the fuzzer found, kept as plain tests so that they run in
// every build, not only under the sanitizers.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine/dbf/table.h"
#include "engine/error.h"
#include "testing/temp_dir.h"

namespace velk::engine::dbf {
namespace {

std::string ReadAll(const fs::Path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const fs::Path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

void PutLe32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

// A date-time's day number and milliseconds come straight from the file; values outside the
// calendar must not reach the date arithmetic (which overflows past about 536 million days).
TEST(DbfHostileInput, DateTimeOutsideTheCalendarReadsBlank) {
  struct Case {
    uint32_t jd, ms;
    bool blank;
  } cases[] = {
      {2451910, 3723000, false},     // 2000-12-31 01:02:03
      {5373484, 86399999, false},    // the last millisecond of 9999-12-31
      {1721426, 0, false},           // 0001-01-01
      {1721425, 0, true},            // the day before
      {5373485, 0, true},            // the day after 9999-12-31
      {0x7FFFFFF0u, 0, true},        // the fuzzer's day
      {0xFFFFFFFFu, 0, true},        // negative
      {2451910, 86400000, true},     // a time past the day's end
      {2451910, 0xFFFFFFFFu, true},  // a negative time
  };
  test::TempDir t;
  fs::Path p = t.path() / "stamps.dbf";
  std::vector<FieldSpec> specs = {{.name = "stamp", .type = 'T'}};
  uint32_t header = 0;
  {
    auto tab = Table::Create(p, specs);
    for (size_t i = 0; i < std::size(cases); ++i) tab->AppendBlank();
    header = tab->header_length();
  }
  std::string bytes = ReadAll(p);
  for (size_t i = 0; i < std::size(cases); ++i) {
    PutLe32(bytes, header + i * 9 + 1, cases[i].jd);
    PutLe32(bytes, header + i * 9 + 5, cases[i].ms);
  }
  WriteAll(p, bytes);
  auto tab = Table::Open(p, OpenMode::kReadOnly);
  for (size_t i = 0; i < std::size(cases); ++i) {
    Value v = tab->Get(static_cast<uint32_t>(i + 1), 0);
    ASSERT_TRUE(v.is_datetime()) << i;
    EXPECT_EQ(v.datetime().blank(), cases[i].blank) << "case " << i << ": " << v.Debug();
    if (!cases[i].blank) {
      EXPECT_EQ(v.datetime(),
                (DateTime{static_cast<int32_t>(cases[i].jd), static_cast<int32_t>(cases[i].ms)}));
    }
  }
}

}  // namespace
}  // namespace velk::engine::dbf
