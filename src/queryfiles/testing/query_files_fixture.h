#pragma once
// Tests of the query files' operations on disk: the window set loaded over a fresh program
// directory, a saved query's files written as plain bytes, and a look at a zip archive through
// the system's independent Python reader; results registered in queries. Header only, for the tests
// of this library.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/container/database.h"
#include "engine/fs/fs.h"
#include "frame/testing/program_fixture.h"
#include "frame/text.h"
#include "frame/window_set.h"

namespace velk::queryfiles::testing {

namespace fs = engine::fs;
using Codes = std::vector<std::string>;

class QueryFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    f.p->testenvironment = true;
    ASSERT_EQ(frame::WindowSetLoad(*f.p), frame::LoadResult::kLoaded);
    f.screen.Clear();
  }
  void TearDown() override { frame::ReleaseWindowSet(*f.p); }

  fs::Path QueryDir() { return frame::ToPath(f.p->g.gcQuerydir); }
  engine::container::Database& Queries() { return *f.p->session.FindDatabase("queries"); }
  // A result table registered in queries under its file's name, in `dir`.
  fs::Path Register(const fs::Path& dir, const std::string& file) {
    fs::MakeDirs(dir);
    const fs::Path path = dir / file;
    engine::WorkArea& a = f.p->session.CreateTableFile(
        path, {{.name = "personid", .type = 'C', .width = 8}}, {}, &Queries());
    f.p->session.Close(a.alias());
    return path;
  }
  std::string Text(const fs::Path& path) { return *frame::PathText(path); }

  // Writes each file of `files` (name: bytes) into `dir`.
  static void Write(const fs::Path& dir, const std::map<std::string, std::string>& files) {
    fs::MakeDirs(dir);
    for (const auto& [name, bytes] : files) std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  static std::string Read(const fs::Path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Every file of a directory with its bytes.
  static std::map<std::string, std::string> Contents(const fs::Path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      out[e.path().filename().string()] = e.is_regular_file() ? Read(e.path()) : "<dir>";
    }
    return out;
  }
  // A saved query's four files, with restrictions and sort order when asked, as written by a save.
  static std::map<std::string, std::string> QuerySet(const std::string& name, bool optional) {
    std::map<std::string, std::string> files = {{name + ".SPT", "parameters\x1a"},
                                                {name + ".SQT", std::string("vars\0\x01", 6)},
                                                {name + ".SYT", "years"},
                                                {name + "z.CDX", std::string(600, 'i')}};
    if (optional) {
      files[name + ".SRT"] = "restrictions";
      files[name + ".SOT"] = "sort order";
    }
    return files;
  }

  // Runs /usr/bin/python3 with `script` (arguments in sys.argv); its standard output.
  static std::string Python(const std::string& script, const std::vector<std::string>& args = {}) {
    test::TempDir tmp;
    std::ofstream(tmp.path() / "s.py") << script;
    std::string command = "/usr/bin/python3 '" + (tmp.path() / "s.py").string() + "'";
    for (const std::string& a : args) command += " '" + a + "'";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << script;
    return out;
  }
  // The entries of an archive as Python's zipfile lists them, one per line, after its own test of
  // every entry's data ("ok" first when all are intact).
  static std::string PythonListing(const fs::Path& archive) {
    return Python(
        "import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "print('ok' if z.testzip() is None else 'bad')\n"
        "for i in z.infolist(): print(i.filename, i.compress_type, i.file_size)\n",
        {archive.string()});
  }

  static bool Root() { return ::geteuid() == 0; }

  frame::testing::ProgramFixture f;
};

}  // namespace velk::queryfiles::testing
