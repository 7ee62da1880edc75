// The write states' checks (table.h) in the debug build: a caller that breaks a state's
// REQUIRES stops there, instead of writing into a record it never opened.

#include <gtest/gtest.h>

#include "engine/dbf/table.h"
#include "testing/temp_dir.h"

namespace velk::engine::dbf {
namespace {

#ifndef NDEBUG
TEST(WriteStatesDeathTest, BytesIntoAnEditNeverOpenedStop) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  test::TempDir dir;
  const std::vector<FieldSpec> fields{{.name = "a", .type = 'C', .width = 4}};
  auto t = Table::Create(dir.path() / "t.dbf", fields);
  t->AppendBlank();
  EXPECT_DEATH(t->PutBytesInEdit(0, "abcd"), "without BeginEdit");
  t->BeginEdit(1);
  t->PutBytesInEdit(0, "abcd");
  t->CommitEdit();
  EXPECT_EQ(t->Get(1, 0).text(), "abcd");
}
#endif

}  // namespace
}  // namespace velk::engine::dbf
