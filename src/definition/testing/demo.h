#pragma once
// A test's program on the shipped catalogue and synthetic survey data: the program directory
// mkcatalogue builds and data directories mkdemo writes (built once per test binary), copied fresh
// for each DemoProgram, with a scripted screen, the Program and the query screens over it.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "definition/query_screens.h"
#include "frame/program_fwd.h"
#include "frame/scripted_screen.h"
#include "testing/temp_dir.h"

namespace velk::definition::testing {

// The data directories built.
enum class Data {
  kFull,     // 1990 to 2004
  kTo1996,   // 1990 to 1996
  kBad1991,  // 1990 to 2004, the data of 1991 incomplete (gcBadyears " 1991")
  kLarge,    // 1990 to 2004, 300 persons a year instead of 12
};

struct DemoOptions {
  Data data = Data::kFull;
  std::string language = "E";
};

class DemoProgram {
 public:
  explicit DemoProgram(DemoOptions options = {});
  ~DemoProgram();

  // The window set's start as the program runs it (test environment): Load, the type option
  // group's Init, the services installed, Init (the new-query reset). Messages of the start
  // (I00046) are cleared from the screen's record afterwards.
  void Start();

  // A column of a table, every record whatever the filter (or only the visible ones).
  std::vector<std::string> Column(std::string_view alias, std::string_view field, bool all = true);
  // The values of `field` on the rows where `flag` is true, visible rows only.
  std::vector<std::string> Where(std::string_view alias, std::string_view flag,
                                 std::string_view field);
  // Moves the table's pointer to the first visible row whose `field` is `value` (trailing blanks
  // ignored); false when none.
  bool GoTo(std::string_view alias, std::string_view field, std::string_view value);
  // As the grids do: the pointer to that row, its lchosen written; the caller runs the handler.
  void Tick(std::string_view alias, std::string_view field, std::string_view value, bool on);

  test::TempDir root;
  std::filesystem::path programdir;
  frame::ScriptedScreen screen;
  std::unique_ptr<frame::Program> p;
  std::unique_ptr<QueryScreens> q;
};

// The built program directory's source (for tests that need their own copy).
const std::filesystem::path& BuiltProgram(Data data);

}  // namespace velk::definition::testing
