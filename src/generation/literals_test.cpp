// Literals of generated command text: each path is written with the first delimiter it lacks and
// reads back whole through the interpreter's scanner.

#include "generation/literals.h"

#include <gtest/gtest.h>

#include "engine/command/scanner.h"

namespace velk::generation {
namespace {

TEST(QuotedPath, TheFirstDelimiterThePathLacksAndNoneWhenItHoldsAll) {
  struct Case {
    std::string path;
    std::optional<std::string> quoted;
  };
  const std::vector<Case> cases = {
      {"/d/x.dbf", "'/d/x.dbf'"},           {"/d/it's", "\"/d/it's\""},
      {"/d/it's \"q\"", "[/d/it's \"q\"]"}, {"/d/it's \"q\" [x", "[/d/it's \"q\" [x]"},
      {"/d/[x] it's", "\"/d/[x] it's\""},   {"/d/it's \"q\" [x]", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::optional<std::string> q = QuotedPath(c.path);
    EXPECT_EQ(q, c.quoted);
    EXPECT_EQ(QuotedText(c.path), c.quoted);
    if (!q) continue;
    const std::string command = "USE " + *q + " IN 0";
    engine::command::Scanner s(command);
    s.Expect("USE");
    EXPECT_EQ(s.ReadPath("a table name", false).text, c.path);
    EXPECT_TRUE(s.Accept("IN"));
  }
}

}  // namespace
}  // namespace velk::generation
