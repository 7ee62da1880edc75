/*
 * Runs the Import Variables command on small files and checks the messages, the marks in the
 * dictionary and the commands left enabled. A scripted screen plays the user: the file choice and
 * the answers to warnings are queued first, because the command asks for them while it runs. Run
 * writes the file, queues both and calls RunChosen, which tests also call directly when they queue
 * their own choice. Chosen then reads the result back from the table.
 */
#include "definition/import_variables.h"

#include <gtest/gtest.h>

#include <fstream>

#include "definition/commands.h"
#include "definition/testing/query.h"
#include "frame/scripted_screen.h"

namespace velk::definition {
namespace {

using testing::Query;
using Strings = std::vector<std::string>;
using Kind = frame::ScriptedScreen::Kind;

// A query with just enough years to pass the command's own check: one when cross-sectional, two
// otherwise.
struct Import : Query {
  explicit Import(int type = kCrossSectional, const char* unit = "01") : Query(type, unit) {
    if (type == kCrossSectional) {
      Years({"1996"});
    } else {
      Years({"1996", "1997"});
    }
    d.screen.Clear();
  }
  std::string File(const std::string& bytes) {
    const auto path = d.root.path() / "vars.txt";
    // Binary mode keeps the line ends as the test wrote them, and the temporary stream closes at
    // the end of the statement, so the file is complete before the command opens it.
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  // Runs the command on a file of these bytes, answering OK to every warning; the codes shown.
  Strings Run(const std::string& bytes, int warnings = 0) {
    d.screen.ChooseFile(File(bytes));
    for (int i = 0; i < warnings; ++i) d.screen.Answer(frame::kAnswerOk);
    return RunChosen();
  }
  Strings RunChosen() {
    // Drops the messages shown so far but leaves the queued file choice and answers, which were
    // given before this point.
    d.screen.Clear();
    importvariables(*d.p);
    Strings codes;
    for (const auto& s : d.screen.shown()) {
      // Information messages give their code alone; warnings and errors carry their text too, so a
      // test can look for the name in it.
      if (s.kind == Kind::kMessage) codes.push_back(s.code + (s.code[0] == 'I' ? "" : s.text));
    }
    return codes;
  }
  // The chosen variables in nsequence order, "name:nsequence".
  Strings Chosen() {
    Strings names = d.Where("tblvarbi", "lchosen", "v_name");
    Strings seq = d.Where("tblvarbi", "lchosen", "nsequence");
    Strings out;
    for (size_t i = 0; i < names.size(); ++i) out.push_back(names[i] + ":" + seq[i]);
    // Compares the numbers as integers, since as text 10 would come before 9.
    std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
      return std::stoi(a.substr(a.find(':') + 1)) < std::stoi(b.substr(b.find(':') + 1));
    });
    return out;
  }
};

// The codes only, of the shown messages' texts that carry a name ("E00009...: nosuch").
Strings Codes(const Strings& shown) {
  Strings codes;
  // A code is six characters long; whatever follows is the message's text.
  for (const auto& s : shown) codes.push_back(s.substr(0, 6));
  return codes;
}

TEST(ImportVariables, NamesInAnyCaseWithBlanksAndEmptyLinesInFileOrder) {
  Import t;
  // The blank line takes no number, so AGE26 on the third line becomes 2.
  EXPECT_EQ(t.Run("  SEX26\r\n\r\nAGE26 \r\n"), Strings{"I00050"});
  EXPECT_EQ(t.Chosen(), (Strings{"sex26:1", "age26:2"}));
  EXPECT_FALSE(t.d.p->g.glSortvar);
  EXPECT_FALSE(CommandEnabled(*t.d.p, "mnuimport"));
  for (const char* key : {"cmdsavequery", "cmdrestrict", "cmdorderby", "cmdpreview"}) {
    EXPECT_TRUE(CommandEnabled(*t.d.p, key)) << key;
  }
  // The dialog as the user sees it.
  const frame::FileDialog dialog = t.d.screen.FileDialogs().back();
  EXPECT_EQ(dialog.prompt, "Select variables file");
  EXPECT_EQ(dialog.button, "Open");
  EXPECT_EQ(dialog.types, Strings{"txt"});
}

TEST(ImportVariables, FilesAndTheirOutcome) {
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    const char* what;
    std::string bytes;
    // One OK is queued for each expected warning. The count must be exact, because ScriptDone
    // below fails on an answer left over.
    int warnings;
    Strings codes, chosen;
  };
  std::string long_list;
  for (int i = 0; i < 600; ++i) long_list += "age26\nsex26\n";
  const std::vector<Case> cases = {
      {"empty file", "", 0, {"E00006"}, {}},
      {"byte order mark alone", bom, 0, {"E00006"}, {}},
      {"blank lines only", "\n  \r\n\n", 0, {"I00002", "E00010"}, {}},
      {"key names only",
       "year\nPERSONID\njobid\n",
       3,
       {"W00006", "W00006", "W00006", "I00002", "E00010"},
       {}},
      {"key name skipped", "year\nage26\n", 1, {"W00006", "I00050"}, {"age26:1"}},
      {"unknown name fails all",
       "age26\nnosuch\nsex26\nother\n",
       0,
       {"E00009", "E00009", "E00010"},
       {}},
      {"a prefix is no name", "age2\n", 0, {"E00009", "E00010"}, {}},
      {"not offered for the unit", "msst41\nage26", 0, {"E00008", "E00010"}, {}},
      {"byte order mark passed over", bom + "age26\r\n", 0, {"I00050"}, {"age26:1"}},
      {"tabs at the ends", "\tage26\t\r\nsex26 \t\n", 0, {"I00050"}, {"age26:1", "sex26:2"}},
      {"tab inside a name", "age\t26\n", 0, {"E00009", "E00010"}, {}},
      {"CR line ends, no final end", "age26\rsex26", 0, {"I00050"}, {"age26:1", "sex26:2"}},
      {"repeated name takes its last place",
       "age26\nsex26\nage26\n",
       0,
       {"I00050"},
       {"sex26:2", "age26:3"}},
      // 1,200 lines count past nsequence's three digits: the places keep their order.
      {"a list longer than nsequence counts", long_list, 0, {"I00050"}, {"age26:1", "sex26:2"}},
  };
  for (const Case& c : cases) {
    // A new query for each case, since a successful import leaves marks behind and disables the
    // command.
    Import t;
    EXPECT_EQ(Codes(t.Run(c.bytes, c.warnings)), c.codes) << c.what;
    EXPECT_EQ(t.Chosen(), c.chosen) << c.what;
    // The command stays available exactly when nothing was chosen.
    EXPECT_EQ(CommandEnabled(*t.d.p, "mnuimport"), c.chosen.empty()) << c.what;
    EXPECT_TRUE(t.d.screen.ScriptDone()) << c.what;
  }
}

TEST(ImportVariables, EachFailingNameIsNamedAndNothingStaysMarked) {
  Import t;
  const Strings shown = t.Run("age26\nNoSuch\n");
  ASSERT_EQ(shown.size(), 2u);
  // The message shows the name in lower case, because the names are lowered before they are looked
  // up.
  EXPECT_NE(shown[0].find("nosuch"), std::string::npos) << shown[0];
  EXPECT_TRUE(t.d.p->g.glSortvar);
  // The expected list takes its length from the column itself, so the test does not depend on the
  // size of the dictionary.
  EXPECT_EQ(t.d.Column("tblvarbi", "nsequence"),
            Strings(t.d.Column("tblvarbi", "nsequence").size(), "0"));
}

TEST(ImportVariables, RefusedBeforeOrAtTheFile) {
  {
    // A plain Query, because Import would tick the years whose absence is tested here.
    Query t(kCrossSectional, "01");
    t.d.screen.Clear();
    importvariables(*t.d.p);
    EXPECT_EQ(t.d.screen.shown().back().code, "I00004");
  }
  {
    Query t(kLongitudinalYear, "01");
    t.Years({"1996"});
    t.d.screen.Clear();
    importvariables(*t.d.p);
    EXPECT_EQ(t.d.screen.shown().back().code, "I00023");
  }
  Import t;
  // No value stands for a cancelled dialog.
  t.d.screen.ChooseFile(std::nullopt);
  EXPECT_EQ(t.RunChosen(), Strings{"I00008"});
  t.d.screen.ChooseFile((t.d.root.path() / "missing.txt").string());
  EXPECT_EQ(Codes(t.RunChosen()), Strings{"E00007"});
  // A folder exists but is not a file, so it ends like a missing one.
  t.d.screen.ChooseFile(t.d.root.path().string());
  EXPECT_EQ(Codes(t.RunChosen()), Strings{"E00007"});
  EXPECT_TRUE(t.Chosen().empty());
}

TEST(ImportVariables, TooManyColumnsFailsTheWholeImport) {
  Import t;
  t.AddChosenVariables(260, "loadcntl");
  EXPECT_EQ(Codes(t.Run("age26\n")), (Strings{"E00002", "E00010"}));
  // The marks set before the import are gone as well: a failed import clears the whole table, not
  // just the names it wrote.
  EXPECT_TRUE(t.Chosen().empty());
}

TEST(ImportVariables, LongitudinalImportAndTheCurrentTableKept) {
  Import t(kLongitudinalYear, "01");
  t.d.p->session.Select("tbltheme");
  // Puts the current table on a known record, so that both the table and its place can be checked
  // after the import.
  t.d.p->session.Area("tbltheme").Go(2);
  EXPECT_EQ(t.Run("age26\nincome25\n"), Strings{"I00050"});
  EXPECT_EQ(t.d.p->session.current()->alias(), "tbltheme");
  EXPECT_EQ(t.d.p->session.Area("tbltheme").Recno(), 2u);
  EXPECT_EQ(t.Chosen(), (Strings{"age26:1", "income25:2"}));
}

TEST(ImportVariables, KeyNamesOfTheUnit) {
  // The temporary Import lives to the end of the full expression, so its program is still there
  // while KeyNames reads it.
  EXPECT_EQ(KeyNames(*Import(kCrossSectional, "01").d.p), (Strings{"personid", "jobid", "year"}));
  EXPECT_EQ(KeyNames(*Import(kCrossSectional, "02").d.p), (Strings{"personid", "jobid", "year"}));
  const Strings job = KeyNames(*Import(kCrossSectional, "07").d.p);
  // The control table's keys come first and are not checked here; the last three names are those
  // added for a job unit.
  EXPECT_EQ(Strings(job.end() - 3, job.end()), (Strings{"jobid", "personid", "year"}));
}

}  // namespace
}  // namespace velk::definition
