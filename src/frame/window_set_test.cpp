#include "frame/window_set.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "engine/error.h"
#include "frame/enabling.h"
#include "frame/error_trap.h"
#include "frame/quit.h"
#include "frame/startup.h"
#include "frame/testing/program_fixture.h"

namespace velk::frame {
namespace {

using testing::DataDirOptions;
using testing::ProgramDirOptions;

class StartTest : public ::testing::Test {
 protected:
  void Make(ProgramDirOptions program = {},
            DataDirOptions data = {.years = testing::Years(1993, 2004)}) {
    f = std::make_unique<testing::ProgramFixture>(std::move(program), std::move(data));
  }
  Program& p() { return *f->p; }
  ScriptedScreen& screen() { return f->screen; }
  std::unique_ptr<testing::ProgramFixture> f;
};

TEST_F(StartTest, StartLoadAndQuitKeepingTheLanguage) {
  ProgramDirOptions program;
  program.language = "F";
  program.variables = {{"age26", true, false}, {"personid", true, true}, {"sex26", false, false}};
  Make(program, {.years = testing::Years(1993, 2004), .drop = {"jobsect@1999"}});
  std::filesystem::remove_all(f->programdir / "queries" / "temp");
  ASSERT_EQ(startup(p()), StartupResult::kOpenWindowSet);
  EXPECT_EQ(p().g.gclanguage, "F");
  EXPECT_EQ(p().session.Aliases(), std::vector<std::string>{"tblsyscf"});  // the guard

  bool ended = false;
  p().services.end_event_loop = [&] { ended = true; };
  ASSERT_EQ(WindowSetLoad(p()), LoadResult::kLoaded);
  WindowSetInit(p());
  const Globals& g = p().g;
  EXPECT_EQ(p().chosenlang, "F");
  EXPECT_EQ(p().cdatadir, f->DataDirText());
  EXPECT_EQ(g.gcQuerydir, g.gcSystemdir + "/queries/");
  EXPECT_EQ(g.gcTempdir, g.gcSystemdir + "/queries/temp/");
  EXPECT_TRUE(std::filesystem::is_directory(f->programdir / "queries" / "temp"));
  EXPECT_EQ(g.gcBadyears, " 1999");
  EXPECT_EQ(screen().MessageCodes(), std::vector<std::string>{"I00046"});
  EXPECT_EQ(g.gcYearrange, "1993-2004");
  EXPECT_EQ(g.gnMaxgl, 32);
  EXPECT_EQ(g.Gnmaxvar, 254);
  EXPECT_EQ(g.gcPanel, "0");
  EXPECT_TRUE(p().trap.armed);
  EXPECT_TRUE(p().trap.passes_line);
  EXPECT_TRUE(p().shutdown_hook);
  EXPECT_EQ(screen().main_width(), 640);
  EXPECT_EQ(screen().main_height(), 470);
  // Valid years only, newest first; chosen and not sorted variables in tblqueryflds.
  EXPECT_EQ(f->Column("tblyear", "cyear", false).front(), "2004");
  EXPECT_EQ(f->Column("tblyear", "cyear", false).size(), 11u);
  EXPECT_EQ(f->Column("tblqueryflds", "v_name"), std::vector<std::string>{"age26"});
  EXPECT_EQ(f->Column("tblanaly", "lchosen"), (std::vector<std::string>{"T", "F"}));
  EXPECT_EQ(p().session.database()->name(), "queries");
  for (const char* t : kDataEnvironment) EXPECT_TRUE(p().session.IsOpen(t)) << t;
  // The relation positions the code sets on the variable's first code.
  engine::WorkArea& vars = p().session.Area("tblvarbi");
  vars.Seek(engine::Value::Text("sex26"));
  EXPECT_EQ(p().session.Area("tblcdebi").Get("c_value").text().substr(0, 1), "1");

  p().chosenlang = "E";  // as the language command would leave it
  EXPECT_TRUE(MainWindowClosing(p()));
  EXPECT_TRUE(ended);
  EXPECT_TRUE(p().session.Aliases().empty());
  EXPECT_EQ(testing::StoredLanguage(f->programdir), "E");
  EXPECT_TRUE(cmdquitsys_Click(p()));  // a later quit does nothing
}

TEST_F(StartTest, QuitWithUnsavedChanges) {
  enum class Save { kWrites, kFails, kCancelled };
  struct Case {
    const char* name;
    int answer;
    bool can_save;
    bool ends;
    int saves;
    Save save = Save::kWrites;
    bool save_taken_away = false;  // a screen (the Query Wizard) has switched Save off
  } cases[] = {
      {"No", kAnswerNo, true, true, 0},
      {"Yes, nothing to save yet", kAnswerYes, false, false, 0},
      {"Yes, saved", kAnswerYes, true, true, 1},
      {"Yes, the dialog cancelled", kAnswerYes, true, true, 1, Save::kCancelled},
      // A full disk or a lost drive: the query and its changes stay with the program.
      {"Yes, the save fails to write", kAnswerYes, true, false, 1, Save::kFails},
      {"Save switched off by the wizard, No", kAnswerNo, true, true, 0, Save::kWrites, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Make();
    ASSERT_EQ(startup(p()), StartupResult::kOpenWindowSet);
    ASSERT_EQ(WindowSetLoad(p()), LoadResult::kLoaded);
    int saves = 0;
    std::string purpose;
    p().services.lvarandyearchosen = [&] { return c.can_save; };
    p().services.prcsavequery = [&](std::string_view what) {
      ++saves;
      purpose = what;
      // What the save command does when nothing could be written: the changes are its again.
      if (c.save == Save::kFails) changed(p(), true);
    };
    p().g.glNewquery = false;
    changed(p(), true);
    if (c.save_taken_away) disabletoolbutton(p(), "cmdsavequery");
    screen().Clear();
    screen().Answer(c.answer);
    EXPECT_EQ(cmdquitsys_Click(p()), c.ends);
    EXPECT_EQ(screen().MessageCodes().front(), "Q00005");
    EXPECT_EQ(saves, c.saves);
    if (c.saves > 0) {
      EXPECT_EQ(purpose, "saveAs");
    }
    EXPECT_EQ(p().window_set_open, !c.ends);
    EXPECT_FALSE(p().trap.armed);
    if (!c.ends) {
      EXPECT_TRUE(p().save_button_enabled);
      EXPECT_TRUE(p().shutdown_hook);
      ReleaseWindowSet(p());
    }
  }
}

TEST_F(StartTest, WithoutTheQueryScreensYesAbandonsTheQuit) {
  Make();
  ASSERT_EQ(startup(p()), StartupResult::kOpenWindowSet);
  ASSERT_EQ(WindowSetLoad(p()), LoadResult::kLoaded);
  changed(p(), true);
  screen().Answer(kAnswerYes);
  EXPECT_FALSE(MainWindowClosing(p()));
  EXPECT_EQ(screen().MessageCodes().back(), "I00002");
  ReleaseWindowSet(p());
}

TEST_F(StartTest, AnUnusableStoredDirectoryLeadsToThePrompt) {
  ProgramDirOptions program;
  program.language = "F";
  Make(program, {.years = testing::Years(1993, 1995)});
  const std::string good = f->DataDirText();
  testing::MakeDataDir(f->root.path() / "bad dir", {.years = {1996}, .drop = {"person"}});
  const std::string bad = *testing::ProgramFixture::PathText(f->root.path() / "bad dir") + "/";
  {  // the stored directory does not exist
    engine::Session s;
    auto& cf = s.UseFile(f->programdir / "tblsyscf.dbf");
    cf.GoTop();
    cf.Replace("cdatadir", engine::Value::Text("/nowhere/"));
  }
  screen().Answer(kAnswerOk);  // I00027
  screen().ChooseDirectory(std::nullopt);
  screen().Answer(kAnswerOk);  // I00027 again
  screen().ChooseDirectory(bad);
  screen().Answer(kAnswerOk);
  screen().ChooseDirectory(good);
  ASSERT_EQ(startup(p()), StartupResult::kOpenWindowSet);
  EXPECT_EQ(screen().MessageCodes(), (std::vector<std::string>{"I00027", "I00027", "I00027"}));
  std::vector<std::string> starts, prompts;
  for (const auto& s : screen().shown()) {
    if (s.kind != ScriptedScreen::Kind::kDirectory) continue;
    starts.push_back(s.text);
    prompts.push_back(s.title);
  }
  EXPECT_EQ(starts, (std::vector<std::string>{"/nowhere/", "/nowhere/", bad}));
  EXPECT_EQ(prompts[0],
            "O\xF9 sont vos donn\xE9"
            "es?");
  EXPECT_EQ(screen().WaitTexts().size(), 1u);  // the bad directory's missing table
  EXPECT_FALSE(p().trap.armed);
  EXPECT_EQ(p().session.Aliases(), std::vector<std::string>{"tblsyscf"});
  p().session.Close("tblsyscf");
  EXPECT_EQ(testing::StoredDataDir(f->programdir), f->datadir.string() + "/");
}

// A choice the setting cannot keep says why and the dialog comes back, without the general prompt.
TEST_F(StartTest, AChosenPathTooLongOrUnquotableIsRefusedWithWhy) {
  Make({}, {.years = testing::Years(1993, 1995), .year_folders = false});
  testing::MakeDataDir(f->root.path() / "good", {.years = testing::Years(1993, 1995)});
  screen().Answer(kAnswerOk);  // I00027
  screen().ChooseDirectory("/" + std::string(300, 'd') + "/");
  screen().ChooseDirectory("/it's \"q\" [x]/");
  screen().ChooseDirectory(*testing::ProgramFixture::PathText(f->root.path() / "good") + "/");
  ASSERT_EQ(startup(p()), StartupResult::kOpenWindowSet);
  EXPECT_EQ(screen().MessageCodes(), (std::vector<std::string>{"I00027", "E00017", "E00016"}));
  p().session.Close("tblsyscf");
  EXPECT_EQ(testing::StoredDataDir(f->programdir), (f->root.path() / "good").string() + "/");
}

// The guard is never let go between start-up and the window set: another opener of the settings
// table (a second copy's start-up) is refused at every step of the hand-over.
TEST_F(StartTest, TheGuardHoldsAcrossTheHandOverToTheWindowSet) {
  Make();
  auto second_copy_refused = [&] {
    engine::Session other;
    try {
      other.UseFile(f->programdir / "tblsyscf.dbf", {.mode = engine::dbf::OpenMode::kExclusive});
      return false;
    } catch (const engine::Error& e) {
      return e.code() == engine::kFileInUse;
    }
  };
  ASSERT_EQ(startup(p()), StartupResult::kOpenWindowSet);
  EXPECT_TRUE(second_copy_refused());
  ASSERT_EQ(WindowSetLoad(p()), LoadResult::kLoaded);
  EXPECT_TRUE(second_copy_refused());
  EXPECT_TRUE(p().session.IsOpen("tblwhere"));
}

// A damaged settings table is named in the fatal error window, not taken for a result table, and
// the start ends.
TEST_F(StartTest, ADamagedSettingsTableIsNamedAndEndsTheStart) {
  Make();
  std::filesystem::resize_file(f->programdir / "tblsyscf.dbf", 20);
  EXPECT_EQ(startup(p()), StartupResult::kFailed);
  EXPECT_TRUE(screen().MessageCodes().empty());
  ASSERT_FALSE(screen().shown().empty());
  const auto& last = screen().shown().back();
  ASSERT_EQ(last.kind, ScriptedScreen::Kind::kFatal);
  EXPECT_NE(last.fatal.message.find("tblsyscf"), std::string::npos) << last.fatal.message;
  EXPECT_TRUE(p().session.Aliases().empty());
}

// A damaged catalogue table or database during Load is named in the fatal error window with what is
// wrong with it, Load fails, and the release leaves nothing open; the trap armed or already off.
TEST_F(StartTest, ADamagedCatalogueFileDuringLoadIsNamedAndEndsTheStart) {
  struct Case {
    const char* file;
    const char* name;  // as the fatal error window names it
    bool trap_off;
  } cases[] = {
      {"tblvarbi.dbf", "tblvarbi", false},           {"tblvarbi.dbf", "tblvarbi", true},
      {"queries/queries.dbc", "queries.dbc", false}, {"tblwgt.dbf", "tblwgt", false},
      {"tblmess1.dbf", "tblmess1", false},  // the data environment's own open
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.trap_off ? ", trap off" : ""));
    Make();
    ASSERT_EQ(startup(p()), StartupResult::kOpenWindowSet);
    if (c.trap_off) TrapOff(p());
    const auto path = f->programdir / c.file;
    std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
    EXPECT_EQ(WindowSetLoad(p()), LoadResult::kFailed);
    EXPECT_TRUE(screen().MessageCodes().empty());
    ASSERT_FALSE(screen().shown().empty());
    const auto& last = screen().shown().back();
    ASSERT_EQ(last.kind, ScriptedScreen::Kind::kFatal);
    EXPECT_NE(last.fatal.message.find(c.name), std::string::npos) << last.fatal.message;
    EXPECT_NE(last.fatal.message.find("Not a table"), std::string::npos) << last.fatal.message;
    EXPECT_FALSE(p().trap.armed);
    ReleaseWindowSet(p());
    EXPECT_TRUE(p().session.Aliases().empty());
  }
}

TEST_F(StartTest, ACatalogueFileHeldElsewhereDuringLoadIsNamed) {
  Make();
  ASSERT_EQ(startup(p()), StartupResult::kOpenWindowSet);
  auto held =
      engine::dbf::Table::Open(f->programdir / "tblwgt.dbf", engine::dbf::OpenMode::kExclusive);
  EXPECT_EQ(WindowSetLoad(p()), LoadResult::kFailed);
  // Not E00013, which speaks of a running query and names no file.
  EXPECT_TRUE(screen().MessageCodes().empty());
  ASSERT_FALSE(screen().shown().empty());
  const auto& last = screen().shown().back();
  ASSERT_EQ(last.kind, ScriptedScreen::Kind::kFatal);
  EXPECT_NE(last.fatal.message.find("tblwgt"), std::string::npos) << last.fatal.message;
  ReleaseWindowSet(p());
}

// A message table that cannot be read once open: the box says so in the program's own words,
// naming the table and the damage, and the start ends after it.
TEST_F(StartTest, AnUnreadableMessageTableIsNamedAndEndsTheStart) {
  Make({}, {.years = testing::Years(1993, 1995), .year_folders = false});
  f->OpenYearTables();
  std::filesystem::resize_file(f->programdir / "tblmess1.dbf", 2000);
  ArmTrap(p(), false);
  p().g.gcDataTable = std::string(kSystemTable);
  faterror(p(), "message", "line", "routine", 15);  // I00031, as Browse shows it
  const ScriptedScreen::Shown* box = screen().LastMessage();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->code, "I00031");
  EXPECT_EQ(box->text.rfind("The message table tblmess1 cannot be read: ", 0), 0u) << box->text;
  EXPECT_NE(box->text.find("tblmess1.dbf"), std::string::npos) << box->text;
  EXPECT_FALSE(p().message_table_fault.empty());
  for (const char* t : {"tblmess1", "tblyear", "tblPanel", "tblsyscf"}) p().session.Close(t);

  // At the start: a message table without its French texts cannot give the data directory
  // prompt; the box says so and the start ends after it.
  Make({}, {.years = testing::Years(1993, 1995), .year_folders = false});
  std::filesystem::remove(f->programdir / "tblmess1.cdx");
  {
    engine::Session s;
    s.CreateTableFile(f->programdir / "tblmess1.dbf",
                      {{.name = "cmesscode", .type = 'C', .width = 6},
                       {.name = "cmesstexte", .type = 'C', .width = 254}});
  }
  screen().Answer(kAnswerOk);
  EXPECT_EQ(startup(p()), StartupResult::kFailed);
  box = screen().LastMessage();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->code, "I00027");
  EXPECT_NE(box->text.find("The message table tblmess1 cannot be read: "), std::string::npos)
      << box->text;
  EXPECT_TRUE(p().session.Aliases().empty());
}

TEST_F(StartTest, CancelAtThePromptEndsWithTheSettingAsLastWritten) {
  Make({}, {.years = testing::Years(1993, 1995), .year_folders = false});
  screen().Answer(kAnswerCancel);
  EXPECT_EQ(startup(p()), StartupResult::kCancelled);
  EXPECT_EQ(testing::StoredDataDir(f->programdir), f->datadir.string() + "/");
  EXPECT_TRUE(p().session.Aliases().empty());
  std::vector<std::string> dumps;
  for (const auto& e : std::filesystem::directory_iterator(f->programdir)) {
    if (e.path().filename().string().rfind("sysDump.D", 0) == 0) dumps.push_back(e.path());
  }
  EXPECT_EQ(dumps.size(), 1u);
}

// The guard between processes: each copy is a process of its own running the program's start.
class Probe {
 public:
  explicit Probe(const engine::fs::Path& programdir) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      execl(VELK_GUARD_PROBE, VELK_GUARD_PROBE, programdir.c_str(), nullptr);
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = fdopen(out[0], "r");
  }
  ~Probe() {
    if (to_ >= 0) close(to_);
    if (from_) fclose(from_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  // Reads lines until `want` (true) or the end of the output (false); the lines read are kept.
  bool WaitFor(const std::string& want) {
    char buf[512];
    while (fgets(buf, sizeof buf, from_)) {
      std::string line(buf);
      if (!line.empty() && line.back() == '\n') line.pop_back();
      lines.push_back(line);
      if (line == want) return true;
    }
    return false;
  }
  void Say() { (void)!write(to_, "\n", 1); }
  int Exit() {
    close(to_);
    to_ = -1;
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::vector<std::string> lines;

 private:
  pid_t pid_ = -1;
  int to_ = -1;
  FILE* from_ = nullptr;
};

TEST(SingleCopyGuard, ASecondCopyFromTheSameDirectoryIsRefused) {
  testing::ProgramFixture one, two;
  Probe first(one.programdir);
  ASSERT_TRUE(first.WaitFor("running"));

  Probe second(one.programdir);
  EXPECT_EQ(second.Exit(), 3);
  second.WaitFor("");
  EXPECT_EQ(second.lines, std::vector<std::string>{"E00012"});

  // A copy from another directory on the same data directory runs beside it.
  testing::ProgramDirOptions same_data;
  same_data.datadir = one.datadir.string() + "/";
  testing::MakeProgramDir(two.root.path() / "elsewhere", same_data);
  Probe third(two.root.path() / "elsewhere");
  EXPECT_TRUE(third.WaitFor("running"));
  third.Say();
  EXPECT_EQ(third.Exit(), 0);

  first.Say();
  EXPECT_EQ(first.Exit(), 0);  // undisturbed
  Probe again(one.programdir);
  EXPECT_TRUE(again.WaitFor("running"));
  again.Say();
  EXPECT_EQ(again.Exit(), 0);
}

TEST(SingleCopyGuard, HoldsDuringTheDataDirectoryPrompt) {
  testing::ProgramFixture one({}, {.years = testing::Years(1993, 1995), .year_folders = false});
  Probe first(one.programdir);
  ASSERT_TRUE(first.WaitFor("prompt"));
  Probe second(one.programdir);
  EXPECT_EQ(second.Exit(), 3);
  first.Say();
  EXPECT_EQ(first.Exit(), 4);
}

}  // namespace
}  // namespace velk::frame
