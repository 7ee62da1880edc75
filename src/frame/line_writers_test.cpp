#include "frame/line_writers.h"

#include <gtest/gtest.h>

#include "frame/testing/program_fixture.h"

namespace velk::frame {
namespace {

class CommandBufferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    p.session.CreateTableFile(dir.path() / "X1ASQL.dbf",
                              {{.name = "cText", .type = 'C', .width = 254}});
    p.session.CreateTableFile(dir.path() / "X1AUST.dbf",
                              {{.name = "cText", .type = 'C', .width = 5}});
    p.session.Select(0);  // an empty work area is current, as callers may have it
    home = p.session.current_number();
  }

  std::vector<std::string> Listing(std::string_view alias = "X1ASQL") {
    engine::WorkArea& a = p.session.Area(alias);
    std::vector<std::string> out;
    for (a.GoTop(); !a.Eof(); a.Skip()) {
      std::string s = a.Get("cText").text();
      while (!s.empty() && s.back() == ' ') s.pop_back();
      out.push_back(s);
    }
    return out;
  }
  // The command as the strings hold it: the listing so far and the strings not yet written.
  std::string Joined(int nlno) {
    std::string s;
    for (int i = 0; i < std::min(nlno, 32); ++i) s += p.g.gl[static_cast<size_t>(i)];
    return s;
  }
  void Write(std::string frag, int& nlno) { WRITELINE(p, frag, "X1ASQL", nlno); }

  test::TempDir dir;
  ScriptedScreen screen;
  Program p{dir.path(), screen};
  int home = 0;
};

std::string Chars(size_t n, char c = 'a') { return std::string(n, c); }

TEST_F(CommandBufferTest, PacksFragmentsIntoStringsOf254) {
  struct Case {
    size_t already;  // characters in string 1 before the fragment
    size_t fragment;
    int nlno;
    std::vector<size_t> written;  // lengths of the strings written to the listing
    size_t last;                  // length of the string being filled
  } cases[] = {
      {0, 300, 2, {254}, 46},
      {0, 254, 1, {}, 254},
      {10, 499, 3, {254, 254}, 1},
      {0, 32 * 254, 32, std::vector<size_t>(31, 254), 254},
      {0, 0, 1, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fragment);
    p.session.Area("X1ASQL").Zap();
    p.g.gl = {};
    p.g.gl[0] = Chars(c.already, 'b');
    int n = 1;
    std::string frag = Chars(c.fragment);
    WRITELINE(p, frag, "X1ASQL", n);
    EXPECT_EQ(n, c.nlno);
    std::vector<size_t> written;
    for (const std::string& s : Listing()) written.push_back(s.size());
    EXPECT_EQ(written, c.written);
    EXPECT_EQ(p.g.gl[static_cast<size_t>(n - 1)].size(), c.last);
    EXPECT_EQ(p.session.current_number(), home);
  }
}

TEST_F(CommandBufferTest, AFullStringIsWrittenWhenTheNextFragmentArrives) {
  int n = 1;
  Write(Chars(254), n);
  EXPECT_TRUE(Listing().empty());
  Write(Chars(10, 'x'), n);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(Listing(), std::vector<std::string>{Chars(254)});
  EXPECT_EQ(p.g.gl[1], Chars(10, 'x'));
  // An empty fragment after a full string writes it too and leaves the next one empty.
  p.g.gl[1] = Chars(254);
  Write("", n);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(p.g.gl[2], "");
}

TEST_F(CommandBufferTest, OverflowStopsAt33AfterString32IsWritten) {
  int n = 1;
  Write(Chars(32 * 254), n);
  ASSERT_EQ(n, 32);
  Write("z", n);
  EXPECT_EQ(n, 33);
  EXPECT_EQ(Listing().size(), 32u);
  EXPECT_EQ(p.session.current_number(), home);
}

TEST_F(CommandBufferTest, NoStringBeginsWithTwoFullStopsWhereABlankCanMoveThem) {
  // Characters 255 and 256 are "..", the nearest blank before them stands at 248.
  std::string frag = Chars(247) + " " + Chars(6, 'c') + ".." + Chars(252, 'd');
  ASSERT_EQ(frag.size(), 508u);
  const std::string original = frag;
  int n = 1;
  WRITELINE(p, frag, "X1ASQL", n);
  EXPECT_EQ(frag.size(), 509u);
  EXPECT_EQ(frag, original.substr(0, 248) + " " + original.substr(248));
  EXPECT_EQ(n, 3);
  auto listing = Listing();
  ASSERT_EQ(listing.size(), 2u);
  EXPECT_EQ(listing[1].substr(0, 3), "c..");
  EXPECT_EQ(p.g.gl[2].size(), 1u);
  EXPECT_EQ(Joined(n), frag);
}

TEST_F(CommandBufferTest, WithoutABlankOrCommaTheStringMayBeginWithFullStops) {
  std::string frag = Chars(254) + ".." + Chars(20);
  int n = 1;
  WRITELINE(p, frag, "X1ASQL", n);
  EXPECT_EQ(frag.size(), 276u);
  EXPECT_EQ(p.g.gl[1].substr(0, 2), "..");
}

TEST_F(CommandBufferTest, ASingleBlankStringCountsAsEmpty) {
  p.g.gl[0] = " ";
  int n = 1;
  Write("SELECT", n);
  EXPECT_EQ(p.g.gl[0], "SELECT");
}

TEST_F(CommandBufferTest, WrapsOutputLinesAfterTheLastCommaOrBlank) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"AAA, BBB", {"AAA,", "BBB"}},  // the blank stays at the end of the first line
      {"ABCDEFGHIJKL", {"ABCDE", "FGHIJ", "KL"}},
      {"", {}},
      {" ", {""}},
      {"ABCDE", {"ABCDE"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    p.session.Area("X1AUST").Zap();
    WRITELINE2(p, c.text, "X1AUST", 5);
    EXPECT_EQ(Listing("X1AUST"), c.lines);
    EXPECT_EQ(p.session.current_number(), home);
  }
  // The first line keeps both the comma and the blank.
  p.session.Area("X1AUST").Zap();
  WRITELINE2(p, "AAA, BBB", "X1AUST", 5);
  engine::WorkArea& t = p.session.Area("X1AUST");
  t.GoTop();
  EXPECT_EQ(t.Get("cText").text(), "AAA, ");
}

TEST(TrimFileName, GivesTheBareName) {
  struct Case {
    const char* path;
    const char* name;
  } cases[] = {
      {"/home/q/ABC.SQT", "ABC"},      {"ABC.DBF", "ABC"},
      {"/home/q/ABC", "ABC"},          {"/home/q.d/ABCDEF", "ABCDEF"},
      {"/home/q/ABC.SQT   ", "ABC"},   {"", ""},
      {"C:\\queries\\ABC.ZIP", "ABC"},
  };
  for (const Case& c : cases) EXPECT_EQ(TRIMFILENAME(c.path), c.name) << c.path;
}

}  // namespace
}  // namespace velk::frame
