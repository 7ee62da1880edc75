#pragma once
// One program directory and one small demo data directory, built once for the whole test binary by
// the real tools, in a temporary directory removed at exit.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace velk::test {

inline const std::filesystem::path kSource = std::filesystem::path(VELK_SOURCE_DIR) / "catalogue";
constexpr const char* kBuildDate = "2031/02/03";
constexpr const char* kVersion = "9.8.7";
constexpr int kFirstYear = 1990;
constexpr int kLastYear = 2004;

struct SharedBuild {
  TempDir dir;
  std::filesystem::path program;
  std::filesystem::path data;
  bool ok = false;
};

inline ToolResult MkCatalogue(const std::filesystem::path& source, const std::filesystem::path& out,
                              const std::filesystem::path& data, const std::filesystem::path& log) {
  return RunTool({VELK_MKCATALOGUE, "--source", source.string(), "--out", out.string(), "--datadir",
                  data.string(), "--version", kVersion, "--build-date", kBuildDate},
                 log);
}

inline ToolResult MkDemo(const std::filesystem::path& catalogue, const std::filesystem::path& out,
                         const std::vector<std::string>& extra, const std::filesystem::path& log) {
  std::vector<std::string> args = {
      VELK_MKDEMO, "--catalogue", catalogue.string(), "--out", out.string(), "--persons", "50"};
  args.insert(args.end(), extra.begin(), extra.end());
  return RunTool(args, log);
}

inline const SharedBuild& Shared() {
  static SharedBuild s;
  static const bool built = [] {
    s.program = s.dir.path() / "velkdrs";
    s.data = s.dir.path() / "demo data";  // a blank in the path, as users have
    ToolResult c = MkCatalogue(kSource, s.program, s.data, s.dir.path() / "mkcatalogue.log");
    ToolResult d = MkDemo(s.program, s.data, {}, s.dir.path() / "mkdemo.log");
    s.ok = c.status == 0 && d.status == 0;
    if (!s.ok) ADD_FAILURE() << c.output << d.output;
    return true;
  }();
  (void)built;
  return s;
}

}  // namespace velk::test
