#include "frame/error_trap.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "engine/error.h"
#include "frame/messages.h"
#include "frame/testing/program_fixture.h"

namespace velk::frame {
namespace {

class ErrorTrapTest : public ::testing::Test, public testing::ProgramFixture {
 protected:
  void SetUp() override {
    OpenYearTables();
    p->session.Select("tblyear");
  }
  std::vector<std::string> Dumps() {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(programdir)) {
      std::string n = e.path().filename().string();
      if (n.rfind("sysDump", 0) == 0) out.push_back(n);
    }
    return out;
  }
};

TEST_F(ErrorTrapTest, ChoosesWhatToShowByNumberAndTable) {
  const std::string table = DataDirText() + "YEAR1999/loadcntl.dbf";
  struct Case {
    int number;
    std::string data_table;
    const char* code;  // message box shown, or nullptr for the fatal error window
    Icon icon;
    Buttons buttons;
  } cases[] = {
      {1569, "", "E00012", Icon::kInformation, Buttons::kOk},
      {1881, "query table/system table", "E00012", Icon::kInformation, Buttons::kOk},
      {3, "startup", "E00012", Icon::kInformation, Buttons::kOk},
      {1705, "StartUp", "E00012", Icon::kInformation, Buttons::kOk},
      {3, "query table/system table", nullptr, {}, {}},
      {1705, "QUERY TABLE/SYSTEM TABLE", nullptr, {}, {}},
      // Held elsewhere with no data table named (a catalogue table at Load): the file is named.
      {3, "", nullptr, {}, {}},
      {3, table, "E00013", Icon::kInformation, Buttons::kOk},
      {1705, table, "E00013", Icon::kInformation, Buttons::kOk},
      {13, "", "I00031", Icon::kInformation, Buttons::kOk},
      {15, "query table/system table", "I00031", Icon::kInformation, Buttons::kOk},
      // A damaged survey table is no "chosen file": the fatal window names it and the damage.
      {15, table, nullptr, {}, {}},
      {15, "startup", nullptr, {}, {}},
      {3001, "startup", "I00027", Icon::kExclamation, Buttons::kOkCancel},
      {9, "", nullptr, {}, {}},
      {2005, "startup", nullptr, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.number) + " " + c.data_table);
    screen.Clear();
    ArmTrap(*p, true);
    p->g.gcDataTable = c.data_table;
    if (c.buttons == Buttons::kOkCancel) screen.Answer(kAnswerCancel);
    faterror(*p, "message", "failing line", "routine", c.number, 12);
    EXPECT_EQ(p->g.gnerror, c.number);
    EXPECT_FALSE(p->trap.armed);
    EXPECT_EQ(p->session.current()->alias(), "tblyear");
    ASSERT_EQ(screen.shown().size(), 1u);
    const auto& s = screen.shown()[0];
    if (c.code == nullptr) {
      EXPECT_EQ(s.kind, ScriptedScreen::Kind::kFatal);
      EXPECT_EQ(s.fatal.number, std::to_string(c.number));
      EXPECT_EQ(s.fatal.line_number, "12");
      EXPECT_EQ(p->g.gndispcode, 0);
      continue;
    }
    EXPECT_EQ(s.code, c.code);
    EXPECT_EQ(s.title, std::string("Error Message / Message d'Erreur ") + (c.code + 1));
    EXPECT_EQ(s.icon, c.icon);
    EXPECT_EQ(s.buttons, c.buttons);
    EXPECT_EQ(p->g.gndispcode, c.buttons == Buttons::kOkCancel ? kAnswerCancel : kAnswerOk);
  }
}

TEST_F(ErrorTrapTest, MessageTexts) {
  ArmTrap(*p, false);
  faterror(*p, "", "", "startup", 1569);
  EXPECT_EQ(screen.LastMessage()->text,
            "Cannot start this program as another version of this program is currently running./ "
            "\rNe peut pas lancer ce programme car une autre version de ce programme est "
            "pr\xE9sentement en ex\xE9"
            "cution.");

  p->g.gnerror = 0;
  p->g.gclanguage = "F";
  p->g.gcDataTable = "/data/YEAR1999/loadcntl.dbf";
  faterror(*p, "", "", "sqlwrite", 3);
  EXPECT_EQ(screen.LastMessage()->text,
            MessageText(*p, "E00013", "F") + " /data/YEAR1999/loadcntl.dbf");

  p->g.gnerror = 0;
  p->g.gcDataTable = "query table/system table";
  faterror(*p, "", "", "browse", 15);
  EXPECT_EQ(screen.LastMessage()->text,
            MessageText(*p, "I00031", "E") + " / \r" + MessageText(*p, "I00031", "F"));
}

TEST_F(ErrorTrapTest, TheCallersNumberWinsAndIsNeverReset) {
  p->g.gnerror = kBadDataDirectory;
  screen.Answer(kAnswerOk);
  faterror(*p, "", "", "startup", 3);
  EXPECT_EQ(screen.LastMessage()->code, "I00027");
  EXPECT_EQ(p->g.gnerror, kBadDataDirectory);
}

TEST_F(ErrorTrapTest, FatalWindowMissingNumbersAndItsCloseBox) {
  ArmTrap(*p, false);
  screen.LeaveFatal(false);  // the close box: the trap stays armed
  faterror(*p, "boom", "x = 1", "somewhere", 0);
  const auto& f = screen.shown().back().fatal;
  EXPECT_EQ(f.number, "999999999");
  EXPECT_EQ(f.line_number, "999999999");
  EXPECT_EQ(f.message, "boom");
  EXPECT_EQ(f.line_text, "x = 1");
  EXPECT_EQ(f.program, "somewhere");
  EXPECT_TRUE(p->trap.armed);
  screen.LeaveFatal(true);
  faterror(*p, "boom", "x = 1", "somewhere", 9);
  EXPECT_FALSE(p->trap.armed);
}

TEST_F(ErrorTrapTest, OneDumpAtATimeListingTheGlobals) {
  std::ofstream(programdir / "sysDump.txt") << "old";
  std::ofstream(programdir / "sysDump.D20000101.T000000.txt") << "old";
  std::ofstream(programdir / "sysDump.notes") << "kept";  // not a dump's name
  p->g.declared_by_load = true;
  p->g.gcYearrange = "1993-2004";
  // The dump is stamped by the program's clock, in local time.
  std::tm when{};
  when.tm_year = 104, when.tm_mon = 2, when.tm_mday = 5;
  when.tm_hour = 14, when.tm_min = 7, when.tm_sec = 9, when.tm_isdst = -1;
  p->clock.Fix(std::mktime(&when));
  EXPECT_EQ(p->clock.Today().jd, engine::JulianDay(2004, 3, 5));
  EXPECT_EQ(p->clock.LocalNow().ms, (14 * 3600 + 7 * 60 + 9) * 1000);
  faterror(*p, "boom", "", "here", 9);
  auto dumps = Dumps();
  std::erase(dumps, "sysDump.notes");
  ASSERT_EQ(dumps, std::vector<std::string>{"sysDump.D20040305.T140709.txt"});
  std::ifstream in(programdir / dumps[0]);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_TRUE(text.str().starts_with("Diagnostic dump 2004/03/05 14:07:09\r\n"));
  EXPECT_NE(text.str().find("gcYearrange"), std::string::npos);
  EXPECT_NE(text.str().find("\"1993-2004\""), std::string::npos);
  EXPECT_TRUE(std::regex_search(text.str(), std::regex(R"(gnerror\s+N\s+9)")));
  EXPECT_TRUE(std::regex_search(text.str(), std::regex(R"(Gamenuflags\[22\]\s+L\s+\.F\.)")));
}

TEST_F(ErrorTrapTest, ADumpThatCannotBeWrittenIsSkipped) {
  p->session.set_default_dir(root.path() / "gone");
  faterror(*p, "", "", "here", 13);
  EXPECT_EQ(screen.LastMessage()->code, "I00031");
}

TEST_F(ErrorTrapTest, RiskyStepsGoToTheHandlerOnlyWhileArmed) {
  ArmTrap(*p, true);
  p->g.gcDataTable = std::string(kSystemTable);
  const int line = __LINE__ + 1;
  bool ok = VELK_TRAPPED(*p, "Load", p->session.Use("tblnothere"));
  EXPECT_FALSE(ok);
  EXPECT_EQ(p->g.gnerror, engine::kFileNotFound);
  const auto& f = screen.shown().back().fatal;
  EXPECT_EQ(f.line_text, "p->session.Use(\"tblnothere\")");
  EXPECT_EQ(f.program, "Load");
  EXPECT_EQ(f.line_number, std::to_string(line));
  EXPECT_NE(f.message.find("tblnothere"), std::string::npos);
  EXPECT_FALSE(p->trap.armed);
  // With the trap off the error reaches the caller.
  EXPECT_THROW(VELK_TRAPPED(*p, "Load", p->session.Use("tblnothere")), engine::Error);
}

// An event handler's error while the trap is armed is handled like any trapped step: the dump,
// the fatal error window with the failing line, the trap off after Quit. With the trap off it is
// reported without a dump and the trap stays as it was.
TEST_F(ErrorTrapTest, EventHandlerErrorsGoToTheHandlerWhileArmed) {
  auto raise = [&] { p->session.Use("tblnothere"); };
  ArmTrap(*p, true);
  screen.LeaveFatal(true);
  EXPECT_FALSE(RunReported(*p, "GrdTheme.Click", raise, "GrdTheme_Click(q)"));
  EXPECT_EQ(p->g.gnerror, engine::kFileNotFound);
  EXPECT_EQ(Dumps().size(), 1u);
  const auto& f = screen.shown().back().fatal;
  EXPECT_EQ(f.line_text, "GrdTheme_Click(q)");
  EXPECT_EQ(f.program, "GrdTheme.Click");
  EXPECT_NE(f.line_number, "999999999");
  EXPECT_FALSE(p->trap.armed);

  // Without a line text the routine stands in.
  ArmTrap(*p, false);
  screen.LeaveFatal(true);
  RunReported(*p, "cmdquitsys.Click", raise);
  EXPECT_EQ(screen.shown().back().fatal.line_text, "cmdquitsys.Click");
  EXPECT_EQ(screen.shown().back().fatal.line_number, "999999999");

  for (const std::string& d : Dumps()) std::filesystem::remove(programdir / d);
  RunReported(*p, "GrdTheme.Click", raise);
  EXPECT_EQ(screen.shown().back().kind, ScriptedScreen::Kind::kFatal);
  EXPECT_TRUE(Dumps().empty());
  EXPECT_FALSE(p->trap.armed);
}

}  // namespace
}  // namespace velk::frame
