#pragma once
// A test's program: a fresh program directory and data directory built by fixture.h, a scripted
// screen and the Program over them. Header only; include it from GoogleTest tests.

#include <memory>
#include <string>
#include <vector>

#include "engine/session/session.h"
#include "frame/program.h"
#include "frame/scripted_screen.h"
#include "frame/testing/fixture.h"
#include "testing/temp_dir.h"

namespace velk::frame::testing {

class ProgramFixture {
 public:
  explicit ProgramFixture(ProgramDirOptions program = {},
                          DataDirOptions data = {.years = Years(1993, 2004)}) {
    programdir = root.path() / "program dir";
    datadir = root.path() /
              "donn\xC3\xA9"
              "es velk";  // a blank and an accented letter
    MakeDataDir(datadir, data);
    if (program.datadir.empty()) program.datadir = datadir.string() + "/";
    MakeProgramDir(programdir, program);
    p = std::make_unique<Program>(programdir, screen);
  }

  // Opens what start-up and the data environment would: the tables the data directory routines
  // need, without running them.
  void OpenYearTables() {
    using engine::dbf::OpenMode;
    p->session.Use("tblyear", {.mode = OpenMode::kExclusive, .alias = "tblyear"});
    p->session.Use("tblPanel", {.mode = OpenMode::kExclusive, .alias = "tblPanel"});
    p->session.Use("tblmess1", {.mode = OpenMode::kShared, .alias = "tblmess1"});
    p->session.Use("tblsyscf", {.mode = OpenMode::kShared, .alias = "tblsyscf"});
  }

  // The data directory's text as the program holds it, ending in the separator.
  std::string DataDirText() const { return *PathText(datadir) + "/"; }
  static std::optional<std::string> PathText(const engine::fs::Path& p);

  std::vector<std::string> Column(std::string_view alias, std::string_view field, bool all = true) {
    engine::WorkArea& a = p->session.Area(alias);
    std::string filter = a.filter();
    if (all) a.SetFilter("");
    std::vector<std::string> out;
    for (a.GoTop(); !a.Eof(); a.Skip()) {
      engine::Value v = a.Get(field);
      std::string s = v.is_text()      ? v.text()
                      : v.is_logical() ? (v.logical() ? "T" : "F")
                                       : v.Debug();
      while (!s.empty() && s.back() == ' ') s.pop_back();
      out.push_back(s);
    }
    if (all) a.SetFilter(filter);
    return out;
  }

  test::TempDir root;
  engine::fs::Path programdir, datadir;
  ScriptedScreen screen;
  std::unique_ptr<Program> p;
};

}  // namespace velk::frame::testing

#include "engine/value/cp1252.h"
inline std::optional<std::string> velk::frame::testing::ProgramFixture::PathText(
    const engine::fs::Path& path) {
  return engine::Utf8ToCp1252(path.string());
}
