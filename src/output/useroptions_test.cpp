// A cross-sectional run from submitquery with the output dispatcher installed: the text data file
// read back by the record layout's positions against the result table (testing/check_outputs.py,
// through dbfread), and the result kept or dropped as the options say.

#include "output/useroptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "definition/testing/demo.h"
#include "engine/fs/faulty_os.h"
#include "engine/fs/fs.h"
#include "frame/enabling.h"
#include "frame/text.h"
#include "generation/run_control.h"
#include "output/install.h"
#include "testing/run_program.h"

namespace velk::output {
namespace {

namespace fs = engine::fs;

// Each test sets the output options, runs submitquery on the query prepared in SetUp, and then
// looks at the files, the registration and the messages left behind. The options have to be set
// before the run, because the dispatcher reads them from tblsyscf at every call.
class Dispatcher : public ::testing::Test {
 protected:
  // Selects one unit of analysis, four variables and two years for a query named q1. The demo
  // program has to be started first, since the globals and tables changed here belong to it.
  void SetUp() override {
    d.Start();
    frame::Program& p = *d.p;
    frame::Globals& g = p.g;
    // The blanks in the directory's name put every path of the run to the test with blanks in it.
    querydir = d.root.path() / "queries of mine";
    fs::MakeDirs(querydir);
    // The closing slash is needed because the paths below are made by plain concatenation.
    g.gcQuerydir = *frame::PathText(querydir) + "/";
    g.gcfnamewithoutpath = "q1";
    g.gcquerytbl = g.gcQuerydir + "q1";
    g.gcsqlfile = g.gcquerytbl + ".SQL";
    // With this set, the dispatcher takes it as the data file's path instead of deriving one from
    // the query.
    g.gctxtfile = g.gcquerytbl + ".DAT";
    g.gcWeight = "icswt26";
    frame::disabletoolbutton(p, "cmdsavequery");
    engine::WorkArea& a = p.session.Area("tblanaly");
    // A filter left on the table could hide rows from the loop, and their old choice would then
    // stay.
    a.SetFilter("");
    for (a.GoTop(); !a.Eof(); a.Skip()) {
      engine::Value n = a.Get("cunitanno");
      // Written on every row, not just on the wanted one, so that 01 ends up as the only chosen
      // unit.
      a.Replace("lchosen", engine::Value::Logical(n.is_text() && n.text() == "01"));
    }
    for (const char* v : {"age26", "sex26", "totin34", "hlth36"}) {
      d.Tick("tblvarbi", "v_name", v, true);
    }
    for (const char* y : {"1996", "1997"}) d.Tick("tblyear", "cyear", y, true);
    outputs = MakeRunOutputs(p);
  }
  // Sets the output flags on the settings row, the two arguments as given, writesas on and the
  // rest off. A test that needs another mix replaces single fields afterwards.
  void Options(bool writetxt, bool keeptab) {
    engine::WorkArea& o = d.p->session.Area("tblsyscf");
    o.GoTop();
    o.Replace("writesas", engine::Value::Logical(true));
    o.Replace("writetxt", engine::Value::Logical(writetxt));
    o.Replace("keeptab", engine::Value::Logical(keeptab));
    for (const char* off : {"writelbl", "writecde", "printrpt", "lunivariate", "zipfiles"}) {
      o.Replace(off, engine::Value::Logical(false));
    }
  }
  // Returns an empty text when the script ends with status 0, otherwise its status and output, so
  // that a failed comparison shows what the script printed.
  std::string Check(std::vector<std::string> args) {
    args.insert(args.begin(), {VELK_PYTHON, std::string(VELK_SOURCE_DIR) +
                                                "/src/output/testing/check_outputs.py"});
    const test::RunResult r = test::RunProgram(args, d.root.path());
    return r.status == 0 ? "" : "status " + std::to_string(r.status) + "\n" + r.out + r.err;
  }
  engine::container::Database& Queries() { return *d.p->session.FindDatabase("queries"); }

  definition::testing::DemoProgram d;
  fs::Path querydir;
  // Holds a reference to the program in d. Being declared after d, it is destroyed before it.
  std::shared_ptr<generation::RunOutputs> outputs;
};

TEST_F(Dispatcher, TheDataFileReadsBackByTheLayoutAndTheResultIsKept) {
  Options(true, true);
  int browsed = 0;
  // The count shows that the window is asked for once, and the check inside that the result is
  // still open then; the dispatcher closes it only on its last call.
  d.p->services.frmbrowse = [&] {
    ++browsed;
    EXPECT_TRUE(d.p->session.IsOpen("q1"));
  };
  generation::submitquery(*d.p, generation::BuiltInGenerators(*outputs));
  EXPECT_TRUE(d.screen.MessageCodes().empty());
  EXPECT_EQ(browsed, 1);
  EXPECT_FALSE(fs::FileExists(querydir / "q1.UST"));  // the report is off
  // Kept: closed, registered.
  EXPECT_FALSE(d.p->session.IsOpen("q1"));
  EXPECT_TRUE(Queries().IsRegistered("q1"));
  const std::string dat = (querydir / "q1.DAT").string();
  ASSERT_TRUE(fs::FileExists(querydir / "q1.DAT"));
  EXPECT_EQ(Check({"reread", (querydir / "q1.LAY").string(), dat, (querydir / "q1.dbf").string()}),
            "");
}

TEST_F(Dispatcher, WithoutKeepingTheResultIsDroppedAndTheOldDataFileStays) {
  Options(false, false);
  // The temporary stream is closed at the end of this statement, so the old bytes are in the file
  // before the run starts.
  std::ofstream(querydir / "q1.DAT", std::ios::binary) << "old\r\n";
  generation::submitquery(*d.p, generation::BuiltInGenerators(*outputs));
  EXPECT_FALSE(Queries().IsRegistered("q1"));
  // Dropping the result removes the table file along with its registration, while the layout and
  // the SQL file stay.
  EXPECT_FALSE(fs::FileExists(querydir / "q1.dbf"));
  EXPECT_TRUE(fs::FileExists(querydir / "q1.LAY"));
  EXPECT_TRUE(fs::FileExists(querydir / "q1.SQL"));
  std::ifstream in(querydir / "q1.DAT", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old\r\n");
  // The drop makes queries the current database for a while and has to switch back.
  EXPECT_EQ(d.p->session.database()->name(), "systemdb");
}

// The disk fills while the data file is written: no cut file under its name or beside it, the
// failure names the file, and the result the user has browsed is kept.
TEST_F(Dispatcher, AFullDiskLeavesNoCutDataFileAndKeepsTheResult) {
  // The table is not to be kept, so only the failed writer can be the reason that it is still
  // there at the end.
  Options(true, false);
  // Takes the layout out of the run, so that the fault meets the data file and not an earlier
  // output.
  d.p->session.Area("tblsyscf").Replace("writesas", engine::Value::Logical(false));
  fs::FaultyOs os;
  fs::ScopedOs use(os);
  // Armed only when the browse window is asked for, so that the query can build its result table
  // undisturbed.
  d.p->services.frmbrowse = [&] { os.Arm(fs::FaultyOs::Fault::kDiskFull, 1); };
  generation::submitquery(*d.p, generation::BuiltInGenerators(*outputs));
  os.Disarm();
  // If the fault had never struck, the checks below would say nothing about a full disk.
  EXPECT_TRUE(os.fired());
  std::string reported;
  for (const auto& shown : d.screen.shown()) reported += shown.fatal.message + "\n";
  EXPECT_NE(reported.find("q1.DAT"), std::string::npos) << reported;
  for (const auto& e : std::filesystem::directory_iterator(querydir)) {
    const std::string name = e.path().filename().string();
    EXPECT_TRUE(name.find(".DAT") == std::string::npos && name.find(".part") == std::string::npos)
        << name;
  }
  EXPECT_TRUE(Queries().IsRegistered("q1"));
  EXPECT_TRUE(fs::FileExists(querydir / "q1.dbf"));
  const std::vector<std::string> codes = d.screen.MessageCodes();
  EXPECT_EQ(std::count(codes.begin(), codes.end(), "I00038"), 0);
}

// A run over two years makes two calls. The wrapper notes each one and passes it on, so the real
// dispatcher still does the work.
TEST_F(Dispatcher, EveryCallGetsItsReportAndOnlyTheLastTheFiles) {
  Options(false, true);
  engine::WorkArea& o = d.p->session.Area("tblsyscf");
  o.Replace("lunivariate", engine::Value::Logical(true));
  // Each call as the generator hands it over, then to the dispatcher.
  struct Recording final : generation::RunOutputs {
    generation::RunOutputs& to;
    frame::Program& p;
    std::vector<std::string> calls{};
    Recording(generation::RunOutputs& o, frame::Program& prog) : to(o), p(prog) {}
    void frmbrowse() override { to.frmbrowse(); }
    void useroptions(const generation::OutputCall& c) override {
      // The entry is the year, F for the first call, L for the last, then the table and the
      // weight: "1996F q1 icswt26" is a first call that is not the last.
      calls.push_back(c.cCuryear + (c.lFirstyear ? "F" : "") + (c.lLastyear ? "L" : "") + " " +
                      c.cQueryresults + " " + c.cWeight);
      EXPECT_TRUE(p.session.IsOpen(c.cQueryresults));
      to.useroptions(c);
    }
  } recording(*outputs, *d.p);
  generation::submitquery(*d.p, generation::BuiltInGenerators(recording));
  EXPECT_TRUE(d.screen.MessageCodes().empty());
  // The second call hands over its rows in a table of another name, yet its section belongs in the
  // report named after q1.
  EXPECT_EQ(recording.calls,
            (std::vector<std::string>{"1996F q1 icswt26", "1997L X1A5Z9J3 icswt26"}));
  // One report, a section of each call's year in it.
  std::ifstream in(querydir / "q1.UST", std::ios::binary);
  ASSERT_TRUE(in) << "no report";
  const std::string report(std::istreambuf_iterator<char>(in), {});
  // Finding both years in one file shows that the second call did not replace the first one's
  // section.
  EXPECT_NE(report.find("1996"), std::string::npos);
  EXPECT_NE(report.find("1997"), std::string::npos);
}

}  // namespace
}  // namespace velk::output
