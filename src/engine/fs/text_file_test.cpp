/*
 * Checks that a target file changes only when a TextFileWriter commits, and that failed or
 * abandoned writes leave no partial file beside it. FaultyOs, installed through ScopedOs, makes a
 * chosen write or rename fail; file contents and directory listings are then compared with what
 * stood there before.
 */
#include "engine/fs/text_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/error.h"
#include "engine/fs/faulty_os.h"
#include "testing/temp_dir.h"

namespace velk::engine::fs {
namespace {

// Binary mode keeps CR LF as written, so the line ends can be compared exactly.
std::string Slurp(const Path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The names in `dir`, to show that no partial file is left beside the target.
std::vector<std::string> Names(const Path& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    out.push_back(e.path().filename().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(TextFileWriter, ReplacesTheFileWithCompleteCrLfLines) {
  test::TempDir t;
  std::ofstream(t.path() / "q.LAY") << "an older and longer file\n";
  TextFileWriter out(t.path() / "Q.lay");  // the existing file is found without regard to case
  out.Line("first");
  // At 3145728 bytes it exceeds the 1048576-byte buffer and is written directly, so the buffered
  // "first" line must be flushed ahead of it to keep the order.
  out.Write(std::string(3 << 20, 'x'));  // larger than the buffer
  out.Line("");
  // Nothing changes under the final name until the writer is done.
  EXPECT_EQ(Slurp(t.path() / "q.LAY"), "an older and longer file\n");
  out.Commit();
  EXPECT_EQ(Slurp(t.path() / "q.LAY"), "first\r\n" + std::string(3 << 20, 'x') + "\r\n");
  // The replaced file keeps the disk's spelling, not the "Q.lay" the writer was given.
  EXPECT_EQ(Names(t.path()), std::vector<std::string>{"q.LAY"});
}

TEST(TextFileWriter, AFailedWriteLeavesTheOldFileAndNoPartialOne) {
  struct Case {
    const char* name;
    FaultyOs::Fault fault;
    int nth;
  };
  for (const Case& c : {Case{"disk fills at once", FaultyOs::Fault::kDiskFull, 1},
                        Case{"disk fills on the second write", FaultyOs::Fault::kShortWrite, 2},
                        Case{"rename refused", FaultyOs::Fault::kRenameFails, 1}}) {
    SCOPED_TRACE(c.name);
    test::TempDir t;
    std::ofstream(t.path() / "q.DAT") << "old";
    FaultyOs os;
    ScopedOs use(os);
    os.Arm(c.fault, c.nth);
    try {
      TextFileWriter out(t.path() / "q.DAT");
      // Each block is exactly as large as the buffer and goes straight to the file, so the nth
      // block is the nth write and the fault strikes where its case says.
      for (int i = 0; i < 3; ++i) out.Write(std::string(1 << 20, 'r'));
      out.Commit();
      ADD_FAILURE() << "the failure was not reported";
    } catch (const Error& e) {
      EXPECT_EQ(e.code(), kIoError);
      // The message names the file the user knows, not the one beside it.
      EXPECT_NE(std::string(e.what()).find((t.path() / "q.DAT").string() + ":"), std::string::npos)
          << e.what();
      EXPECT_EQ(std::string(e.what()).find(".part"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(os.fired());
    os.Disarm();
    EXPECT_EQ(Slurp(t.path() / "q.DAT"), "old");
    EXPECT_EQ(Names(t.path()), std::vector<std::string>{"q.DAT"});
  }
}

TEST(TextFileWriter, AProcessKilledMidWriteLeavesNoCutFileUnderTheName) {
  test::TempDir t;
  FaultyOs os;
  {
    ScopedOs use(os);
    os.Arm(FaultyOs::Fault::kCrash, 2);
    try {
      TextFileWriter out(t.path() / "q.SQL");
      for (int i = 0; i < 3; ++i) out.Write(std::string(1 << 20, 's'));
      out.Commit();
      ADD_FAILURE() << "the crash was not reported";
    } catch (const Error&) {
    }
  }
  // Only the final name is checked, since a killed process may leave its ".part" file behind.
  EXPECT_FALSE(FileExists(t.path() / "q.SQL"));
}

TEST(TextFileWriter, AnAbandonedWriterRemovesItsFile) {
  test::TempDir t;
  {
    TextFileWriter out(t.path() / "q.UST");
    // The text is still in the buffer when the scope ends; without Commit the destructor drops it
    // and removes the new file.
    out.Line("half a report");
  }
  EXPECT_TRUE(Names(t.path()).empty());
  try {
    // The new file is created beside the target, so a missing directory already fails in the
    // constructor.
    TextFileWriter out(t.path() / "no such dir" / "q.UST");
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("q.UST"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace velk::engine::fs
