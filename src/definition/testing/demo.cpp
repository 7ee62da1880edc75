/*
 * Builds catalogue and survey data with the two command line tools, then gives each test its own
 * copy of the program directory to run on. Build keeps one finished directory per data variant for
 * the life of the process, and the constructor copies from it. Start must run before a test relies
 * on the window set's tables; the helpers after it read and tick rows through the program's
 * session. The data directory is not copied, so tests on the same variant share it.
 */
#include "definition/testing/demo.h"

#include <stdexcept>

#include "definition/install.h"
#include "engine/session/session.h"
#include "frame/enabling.h"
#include "frame/text.h"
#include "frame/window_set.h"
#include "testing/run_program.h"

namespace velk::definition::testing {
namespace {

namespace sfs = std::filesystem;

struct Built {
  test::TempDir dir;
  // Indexed by the value of Data, with an empty path meaning not built yet. A further enumerator
  // needs a further slot.
  sfs::path program[4];
};

const char* Name(Data d) {
  switch (d) {
    case Data::kFull:
      return "full";
    case Data::kTo1996:
      return "to1996";
    case Data::kBad1991:
      return "bad1991";
    case Data::kLarge:
      return "large";
  }
  return "full";
}

// Throws with the tool's output in the message, so a failed build stops the test at its cause.
void Run(const std::vector<std::string>& args, const sfs::path& log) {
  test::ToolResult r = test::RunTool(args, log);
  if (r.status != 0) throw std::runtime_error(args[0] + " failed:\n" + r.output);
}

// Each data variant is built the first time a test asks for it.
const sfs::path& Build(Data d) {
  static Built b;
  sfs::path& program = b.program[static_cast<int>(d)];
  if (!program.empty()) return program;
  const std::string name = Name(d);
  const sfs::path dir = b.dir.path() / ("velkdrs " + name);
  const sfs::path data = b.dir.path() / ("demo data " + name);
  // The catalogue comes first because mkdemo is given its directory as input.
  Run({VELK_MKCATALOGUE, "--source", std::string(VELK_SOURCE_DIR) + "/catalogue", "--out",
       dir.string(), "--datadir", data.string() + "/"},
      b.dir.path() / ("mkcatalogue-" + name + ".log"));
  std::vector<std::string> demo = {VELK_MKDEMO,
                                   "--catalogue",
                                   dir.string(),
                                   "--out",
                                   data.string(),
                                   "--persons",
                                   d == Data::kLarge ? "300" : "12"};
  if (d == Data::kTo1996) demo.insert(demo.end(), {"--last-year", "1996"});
  if (d == Data::kBad1991) demo.insert(demo.end(), {"--incomplete-year", "1991"});
  Run(demo, b.dir.path() / ("mkdemo-" + name + ".log"));
  // Set only after both tools have succeeded. If Run throws, the slot stays empty and the next
  // request builds again instead of returning half a program.
  program = dir;
  return program;
}

// Logicals become "T" or "F" and trailing blanks are cut, so tests compare against plain literals
// without padding fields to their width.
std::string Shown(const engine::Value& v) {
  std::string s = v.is_text() ? v.text() : v.is_logical() ? (v.logical() ? "T" : "F") : v.Debug();
  return frame::RTrim(s);
}

}  // namespace

const sfs::path& BuiltProgram(Data data) { return Build(data); }

DemoProgram::DemoProgram(DemoOptions options) {
  programdir = root.path() / "program dir";
  sfs::copy(BuiltProgram(options.data), programdir, sfs::copy_options::recursive);
  p = std::make_unique<frame::Program>(programdir, screen);
  p->testenvironment = true;
  q = std::make_unique<QueryScreens>(*p);
  // The language is written into this test's copy through a session of its own, which ends with
  // the block, before Start loads the window set. The shared build keeps its setting.
  if (options.language != "E") {
    engine::Session s;
    s.set_default_dir(programdir);
    engine::WorkArea& cf = s.Use("tblsyscf");
    cf.GoTop();
    cf.Replace("cchosenlang", engine::Value::Text(options.language));
  }
}

DemoProgram::~DemoProgram() {
  // Runs while the program, its screen and the query screens still exist, as members are destroyed
  // only after this body.
  if (p) frame::ReleaseWindowSet(*p);
}

void DemoProgram::Start() {
  // A program that failed to load is no program to test on.
  if (frame::WindowSetLoad(*p) != frame::LoadResult::kLoaded) {
    throw std::logic_error("the demo program's window set failed to load");
  }
  // The slots as the program's Load leaves them, whose frame Install is not run here.
  if (!p->services.initmenuflags) frame::initmenuflags(*p);
  // The services go in between Load and Init, so they are in place when Init runs.
  Install(*q);
  frame::WindowSetInit(*p);
  screen.Clear();
}

std::vector<std::string> DemoProgram::Column(std::string_view alias, std::string_view field,
                                             bool all) {
  engine::WorkArea& a = p->session.Area(alias);
  const std::string filter = a.filter();
  // Zero stands for end of file, where there is no record to return to.
  const uint32_t at = a.Eof() ? 0 : a.Recno();
  if (all) a.SetFilter("");
  std::vector<std::string> out;
  for (a.GoTop(); !a.Eof(); a.Skip()) out.push_back(Shown(a.Get(field)));
  // The filter is put back before the pointer, so the record is set under the filter the caller
  // had.
  if (all) a.SetFilter(filter);
  if (at != 0) a.Go(at);
  return out;
}

std::vector<std::string> DemoProgram::Where(std::string_view alias, std::string_view flag,
                                            std::string_view field) {
  engine::WorkArea& a = p->session.Area(alias);
  const uint32_t at = a.Eof() ? 0 : a.Recno();
  std::vector<std::string> out;
  for (a.GoTop(); !a.Eof(); a.Skip()) {
    engine::Value v = a.Get(flag);
    if (v.is_logical() && v.logical()) out.push_back(Shown(a.Get(field)));
  }
  if (at != 0) a.Go(at);
  return out;
}

// The filter in force applies, so a row it hides is not found. After a failed search the pointer
// is at end of file, not where it was.
bool DemoProgram::GoTo(std::string_view alias, std::string_view field, std::string_view value) {
  engine::WorkArea& a = p->session.Area(alias);
  for (a.GoTop(); !a.Eof(); a.Skip()) {
    if (Shown(a.Get(field)) == value) return true;
  }
  return false;
}

void DemoProgram::Tick(std::string_view alias, std::string_view field, std::string_view value,
                       bool on) {
  // A misspelt name or a row hidden by a filter throws here, before the write below could run
  // without a record.
  if (!GoTo(alias, field, value)) {
    throw std::logic_error("no row " + std::string(value) + " in " + std::string(alias));
  }
  p->session.Area(alias).Replace("lchosen", engine::Value::Logical(on));
}

}  // namespace velk::definition::testing
