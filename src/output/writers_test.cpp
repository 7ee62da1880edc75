#include "output/writers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>

#include "frame/line_file.h"
#include "output/testing/output_fixture.h"
#include "testing/case_name.h"

namespace velk::output {

using frame::Fit;
namespace {

using testing::Col;
using testing::OutputFixture;
using testing::Slurp;

// The lines of a file whose lines are all `width` characters and end in CR LF, trailing blanks cut.
std::vector<std::string> Lines(const std::filesystem::path& path, size_t width) {
  const std::string data = Slurp(path);
  EXPECT_EQ(data.size() % (width + 2), 0u) << path;
  std::vector<std::string> out;
  for (size_t at = 0; at + width + 2 <= data.size(); at += width + 2) {
    EXPECT_EQ(data.substr(at + width, 2), "\r\n") << path << " line " << out.size() + 1;
    out.push_back(frame::RTrim(data.substr(at, width)));
  }
  return out;
}

struct FileKind {
  const char* ext;
  size_t width;
};
constexpr FileKind kFiles[] = {{".LAY", 130}, {".LAB", 96}, {".COD", 254}, {".DIC", 96}};

// Header line 4 of the program-text files names a path of the test's own temporary directory: it
// is checked here and replaced by a fixed text before the comparison with the golden file.
std::string Normalised(OutputFixture& f, const FileKind& k) {
  std::vector<std::string> lines = Lines(f.File(k.ext), k.width);
  if (std::string_view(k.ext) != ".DIC") {
    const std::string named = std::string_view(k.ext) == ".LAY" ? ".DAT" : k.ext;
    EXPECT_EQ(lines.at(3), "/* " + Fit(f.query.File(named), 66) + " */");
    lines[3] = "/* " + Fit("<query directory>/q1" + named, 66) + " */";
  }
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

class Golden : public ::testing::TestWithParam<const char*> {};

TEST_P(Golden, FourFilesOfASmallCrossSection) {
  OutputFixture f(GetParam());
  f.MakeCrossSection();
  f.WriteAll();
  EXPECT_TRUE(f.demo.screen.MessageCodes().empty());
  for (const FileKind& k : kFiles) {
    const std::string got = Normalised(f, k);
    const std::filesystem::path golden = std::filesystem::path(VELK_SOURCE_DIR) /
                                         "src/output/testdata" /
                                         (std::string("q1_") + GetParam() + (k.ext + 1) + ".txt");
    if (std::getenv("VELK_UPDATE_GOLDEN") != nullptr) {
      std::ofstream(golden, std::ios::binary) << got;
      continue;
    }
    EXPECT_EQ(got, Slurp(golden)) << "differs from " << golden;
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, Golden, ::testing::Values("E", "F"));

// The faults the program-text files mend: the layout follows the result's widths, quotes are
// doubled, comment text cannot close its comment, labels never break inside their quotes, format
// names never end in a digit, character data gets "$" formats with quoted codes, codes count once.
TEST(Writers, ProgramTextReadsAsMeant) {
  OutputFixture f;
  f.MakeResult({{"resp99", 'C', 5},
                {"age26", 'N', 5},
                {"intvdt99", 'C', 8},
                {"zquote", 'C', 3},
                {"zlong", 'C', 4},
                {"znum", 'N', 2}},
               {});
  f.WriteAll();
  const std::vector<std::string> lay = Lines(f.File(".LAY"), 130);
  ASSERT_EQ(lay.size(), 15u);
  EXPECT_EQ(lay[9], "@ 1     resp99     $Char5.     /* Respondent status */");
  EXPECT_EQ(lay[10], "@ 6     age26     5.          /* Age on December 31 */");
  EXPECT_EQ(lay[11], "@ 11    intvdt99     $Char8.     /* Interview date (yyyymmdd) */");
  EXPECT_EQ(lay[12], "@ 19    zquote     $Char3.     /* Say \"hi\" * / now */");

  const std::vector<std::string> lab = Lines(f.File(".LAB"), 96);
  EXPECT_EQ(lab[11], "      zquote = \"Say \"\"hi\"\" */ now\"");
  EXPECT_EQ(lab[12], "      zlong =");
  EXPECT_EQ(lab[13].substr(0, 11), "      \"Q\"\"Q");
  EXPECT_EQ(lab[13].back(), '"');

  const std::string cod = Slurp(f.File(".COD"));
  EXPECT_NE(cod.find("   VALUE $intvdt99f \"99999999\" = \"Not applicable\""), std::string::npos);
  EXPECT_NE(cod.find("   VALUE age26f 998 = \"Not stated\""), std::string::npos);
  EXPECT_NE(cod.find("   VALUE $zquotef \"A\" = \"Label \"\"quoted\"\"\""), std::string::npos);
  EXPECT_EQ(cod.find("Again"), std::string::npos);
  EXPECT_EQ(cod.find("One again"), std::string::npos);
  // The label cut to fit its line still closes its string, on a doubled quote's boundary.
  for (const std::string& line : Lines(f.File(".COD"), 254)) {
    if (line.find("\"C\" =") == std::string::npos) continue;
    const std::string label = line.substr(line.find("= \"") + 2);
    EXPECT_EQ(label.back(), '"');
    EXPECT_EQ(label.find("\"\"\"\""), std::string::npos);
    EXPECT_EQ(std::count(label.begin(), label.end(), '"') % 2, 0);
  }
}

struct FailingColumn {
  const char* column;
  const char* lay_lab;  // last line of .LAY, line before ";" in .LAB
  const char* cod;
  const char* dic;
  const char* e00005_dic;  // the name E00005 shows for the dictionary
};

// Shown as the case it is in test names.
void PrintTo(const FailingColumn& c, std::ostream* os) { *os << c.column; }

class ErrorLines : public ::testing::TestWithParam<FailingColumn> {};

TEST_P(ErrorLines, EndEachFileAfterTheColumnsBefore) {
  const FailingColumn& c = GetParam();
  OutputFixture f;
  engine::WorkArea& w = f.p().session.Area("tblwgt");
  w.AppendBlank();
  w.Replace("weight", engine::Value::Text("nowt26"));
  f.MakeResult({{"year", 'N', 4}, {c.column, 'C', 2}, {"sex26", 'C', 1}}, {});
  f.WriteAll();
  const std::vector<std::string> lay = Lines(f.File(".LAY"), 130);
  EXPECT_EQ(lay.back(), c.lay_lab);
  EXPECT_EQ(lay[lay.size() - 2].substr(0, 7), "@ 1    ");
  const std::vector<std::string> lab = Lines(f.File(".LAB"), 96);
  EXPECT_EQ(lab[lab.size() - 2], c.lay_lab);
  EXPECT_EQ(lab.back(), ";");
  EXPECT_EQ(Lines(f.File(".COD"), 254).back(), c.cod);
  const std::vector<std::string> dic = Lines(f.File(".DIC"), 96);
  EXPECT_EQ(dic.back(), c.dic);
  EXPECT_EQ(std::count_if(dic.begin(), dic.end(),
                          [](const std::string& l) { return l.starts_with("Variable:"); }),
            1);
  std::vector<std::string> shown;
  for (const auto& s : f.demo.screen.shown()) {
    if (s.code == "E00005") shown.push_back(s.text.substr(s.text.rfind(' ') + 1));
  }
  EXPECT_EQ(shown, (std::vector<std::string>{c.column, c.column, c.column, c.e00005_dic}));
}

INSTANTIATE_TEST_SUITE_P(
    Columns, ErrorLines,
    ::testing::Values(
        FailingColumn{"bogus", "/*** ERROR: Invalid variable bogus.  Process stopped. */",
                      "/*** ERROR: Invalid variable/ERREUR: variable inconnue bogus.  Process "
                      "stopped/Processus interrompu. */",
                      "/*** ERROR: Invalid variable bogus.  Process stopped.", "bogus"},
        FailingColumn{"abogus", "/*** ERROR: Invalid variable abogus.  Process stopped. */",
                      "/*** ERROR: Invalid variable/ERREUR: variable inconnue abogus.  Process "
                      "stopped./Processus interrompu. */",
                      "/*** ERROR: Invalid variable abogus.  Process stopped.", "abogus"},
        FailingColumn{"anowt26", "/*** ERROR: Invalid variable anowt26.  Process stopped. */",
                      "/*** ERROR: Invalid variable/ERREUR: variable inconnue anowt26.  Process "
                      "stopped/Processus interrompu. */",
                      "/*** ERROR: Invalid variable nowt26.  Process stopped.", "nowt26"}),
    velk::test::NamedByPrintTo());

// The writers leave the screens' tables as they found them, remove their line tables, replace the
// files of an earlier run, and show their status messages.
TEST(Writers, LeaveTheSessionAsTheyFoundIt) {
  OutputFixture f;
  f.MakeLongitudinal();
  for (const FileKind& k : kFiles) std::ofstream(f.File(k.ext)) << "earlier run";
  engine::WorkArea& vars = f.p().session.Area("tblvarbi");
  vars.SetFilter("v_name = 'age26'");
  vars.GoTop();
  const uint32_t at = vars.Recno();
  f.p().session.Select("tblwgt");
  f.WriteAll();
  EXPECT_EQ(vars.filter(), "v_name = 'age26'");
  EXPECT_EQ(vars.Recno(), at);
  EXPECT_EQ(f.p().session.current()->alias(), "tblwgt");
  for (const char* t : {"X1ALAY", "X1ALABEL", "X1ACSET", "X1ADICT"}) {
    EXPECT_FALSE(f.p().session.IsOpen(t)) << t;
    EXPECT_FALSE(std::filesystem::exists(frame::ToPath(f.p().g.gcTempdir + t + ".dbf"))) << t;
  }
  for (const FileKind& k : kFiles)
    EXPECT_EQ(Slurp(f.File(k.ext)).find("earlier"), std::string::npos);
  std::vector<std::string> status;
  for (const auto& s : f.demo.screen.shown()) {
    if (s.kind == frame::ScriptedScreen::Kind::kStatus) status.push_back(s.text);
  }
  ASSERT_EQ(status.size(), 4u);
  EXPECT_NE(status[0].find(".LAY"), std::string::npos);
  EXPECT_NE(status[3].find(".DIC"), std::string::npos);
  // One clause and one entry for the variable over two years; the weight under its own name.
  const std::string cod = Slurp(f.File(".COD"));
  EXPECT_EQ(cod.find("VALUE age26f"), cod.rfind("VALUE age26f"));
  const std::string dic = Slurp(f.File(".DIC"));
  EXPECT_EQ(dic.find("Variable:           AGE26"), dic.rfind("Variable:           AGE26"));
  EXPECT_NE(dic.find("Variable:           ILGWT26      Decimal(10.4)       Format: 4 decimals"),
            std::string::npos);
}

}  // namespace
}  // namespace velk::output
