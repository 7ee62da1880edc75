/*
 * Checks the path and file helpers on real files, mostly in temporary directories and with
 * spellings whose case differs from the disk's. Setup goes straight to the standard library, while
 * the operations under test go through the installed Os. Two tests replace that Os through
 * ScopedOs: one refuses changes in a directory, the other counts FSync calls to tell scratch files
 * from lasting ones.
 */
#include "engine/fs/fs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/error.h"
#include "engine/fs/faulty_os.h"
#include "engine/fs/file.h"
#include "testing/temp_dir.h"

namespace velk::engine::fs {
namespace {

// The temporary stream closes at the end of the statement, so the one-byte file is complete on
// return. It bypasses the Os seam and thus still works while a fault is armed.
void Touch(const Path& p) { std::ofstream(p) << "x"; }

TEST(Fs, ResolvesEachComponentWithoutRegardToCase) {
  test::TempDir t;
  std::filesystem::create_directories(t.path() / "year1996");
  Touch(t.path() / "year1996" / "loadcntl.dbf");
  Path r = Resolve(Join(t.path(), "YEAR1996\\LOADCNTL.DBF"));
  EXPECT_EQ(r, t.path() / "year1996" / "loadcntl.dbf");
  EXPECT_TRUE(FileExists(t.path() / "Year1996" / "LoadCntl.dbf"));
  EXPECT_TRUE(DirExists(t.path() / "YEAR1996"));
  // The name resolves, but to a directory, so FileExists must still say no.
  EXPECT_FALSE(FileExists(t.path() / "YEAR1996"));
  // A missing tail keeps its spelling, under the resolved head.
  EXPECT_EQ(Resolve(t.path() / "YEAR1996" / "New.dbf"), t.path() / "year1996" / "New.dbf");
}

TEST(Fs, ListsByPatternSortedAndDeletes) {
  test::TempDir t;
  // The mixed case tests the sort: plain byte order would put "YEAR1997" before "year1996", while
  // the case-blind order goes by the digits.
  std::filesystem::create_directories(t.path() / "YEAR1997");
  std::filesystem::create_directories(t.path() / "year1996");
  Touch(t.path() / "Year1998");
  Touch(t.path() / "X1ASQL.dbf");
  Touch(t.path() / "x2.cdx");
  Touch(t.path() / "keep.dbf");
  auto all = List(t.path(), "year*");
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].name, "year1996");
  EXPECT_TRUE(all[0].is_dir);
  EXPECT_EQ(all[2].name, "Year1998");
  EXPECT_FALSE(all[2].is_dir);
  EXPECT_EQ(List(t.path(), "YEAR*", ListKind::kDirs).size(), 2u);
  // All three names match the pattern; only Year1998 is a file.
  EXPECT_EQ(List(t.path(), "year199?", ListKind::kFiles).size(), 1u);
  EXPECT_EQ(DeleteMatching(t.path(), "X*.*"), 2);
  EXPECT_TRUE(FileExists(t.path() / "keep.dbf"));
  EXPECT_TRUE(Delete(t.path() / "KEEP.DBF"));
  EXPECT_FALSE(Delete(t.path() / "keep.dbf"));
}

TEST(Fs, CopyOverwritesAndReportsMissingSource) {
  test::TempDir t;
  std::ofstream(t.path() / "a") << "new";
  // Longer than the new content on purpose: without truncation the copy would read "new and
  // longer".
  std::ofstream(t.path() / "b") << "old and longer";
  Copy(t.path() / "A", t.path() / "B");
  std::ifstream in(t.path() / "b");
  std::string s;
  std::getline(in, s);
  EXPECT_EQ(s, "new");
  try {
    Copy(t.path() / "none", t.path() / "c");
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), kFileNotFound);
  }
}

// Whether two spellings name one file, whether or not it is there yet.
TEST(Fs, SameFileByDiskWhenBothExistElseByDirectoryAndNameWithoutCase) {
  test::TempDir t;
  std::filesystem::create_directories(t.path() / "Queries" / "sub");
  Touch(t.path() / "Queries" / "Income.dbf");
  Touch(t.path() / "Queries" / "Other.dbf");
  std::filesystem::create_symlink(t.path() / "Queries", t.path() / "link");
  const Path q = t.path() / "Queries";
  // The rows reach each stage of SameFile: both paths on disk, one missing with its directory
  // present, and the directory itself missing, where only the text is left to compare.
  struct Case {
    const char* what;
    Path a, b;
    bool same;
  } cases[] = {
      {"one file under two cases", q / "Income.dbf", t.path() / "QUERIES" / "INCOME.DBF", true},
      {"one file through a link", q / "Income.dbf", t.path() / "link" / "Income.dbf", true},
      {"one file through ..", q / "Income.dbf", q / "sub" / ".." / "Income.dbf", true},
      {"two files", q / "Income.dbf", q / "Other.dbf", false},
      {"a missing file under two cases", q / "New.SQR", t.path() / "queries" / "new.sqr", true},
      {"a missing file through a link", q / "New.SQR", t.path() / "link" / "NEW.sqr", true},
      {"a missing file and a present one", q / "New.dbf", q / "Income.dbf", false},
      {"one name in two directories", q / "New.dbf", q / "sub" / "New.dbf", false},
      {"a missing directory", t.path() / "gone" / "a.dbf", t.path() / "GONE" / "A.DBF", true},
      {"a directory and its text with a separator", q, Path(q.string() + "/"), true},
      {"two directories", q, q / "sub", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SameFile(c.a, c.b), c.same);
    // Repeated with the arguments swapped, since the answer must not depend on their order.
    EXPECT_EQ(SameFile(c.b, c.a), c.same);
  }
}

TEST(Fs, DeleteTableFilesTakesTheMemoAndIndexAndPassesOverWhatIsMissing) {
  test::TempDir t;
  // The three files to go each spell the stem or extension differently. Result2.dbf shares only
  // the start of the name and result.dat has another extension, so both must stay.
  for (const char* f : {"Result.DBF", "result.fpt", "RESULT.CDX", "Result2.dbf", "result.dat"}) {
    Touch(t.path() / f);
  }
  DeleteTableFiles(t.path() / "result.dbf");
  std::vector<std::string> left;
  for (const Entry& e : List(t.path(), "*")) left.push_back(e.name);
  // "result.dat" comes first because '.' sorts before '2'.
  EXPECT_EQ(left, (std::vector<std::string>{"result.dat", "Result2.dbf"}));
  DeleteTableFiles(t.path() / "result.dbf");  // nothing left to delete
  DeleteTableFiles(t.path() / "Result2.dbf");
  EXPECT_EQ(List(t.path(), "*.dbf").size(), 0u);
}

// The operations go through the file seam: a directory that refuses every change makes each of
// them fail with a denied access, whoever runs the test, and leaves the directory as it was.
TEST(Fs, EveryOperationFailsThroughTheSeamAndLeavesTheDirectoryAsItWas) {
  test::TempDir t;
  const Path dir = t.path() / "locked";
  std::filesystem::create_directories(dir);
  Touch(dir / "a.dbf");
  Touch(t.path() / "outside.dbf");
  FaultyOs os;
  // Declared after os, so it is destroyed first, while the FaultyOs it was given still exists.
  ScopedOs scoped(os);
  os.ArmDenied(dir);
  // Each case must fail without a trace, so all of them can share one directory and expect the
  // same single file afterwards.
  struct Case {
    const char* what;
    std::function<void()> run;
  } cases[] = {
      {"delete", [&] { Delete(dir / "A.DBF"); }},
      {"delete a table's files", [&] { DeleteTableFiles(dir / "a.dbf"); }},
      {"delete by pattern", [&] { DeleteMatching(dir, "*.dbf"); }},
      {"copy into", [&] { Copy(t.path() / "outside.dbf", dir / "b.dbf"); }},
      {"rename within", [&] { Rename(dir / "a.dbf", dir / "b.dbf"); }},
      {"rename out of", [&] { Rename(dir / "a.dbf", t.path() / "b.dbf"); }},
      {"make a directory", [&] { MakeDirs(dir / "sub" / "deeper"); }},
      {"write a file atomically", [&] { WriteFileAtomically(dir / "c.txt", "c", "text file"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.run();
      // ADD_FAILURE records the failure and goes on, so the directory is still checked and the
      // later cases still run.
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.code(), kAccessDenied) << e.what();
    }
    std::vector<std::string> left;
    for (const Entry& e : List(dir, "*")) left.push_back(e.name);
    EXPECT_EQ(left, std::vector<std::string>{"a.dbf"});
  }
  // Created by the standard library directly, so the armed denial does not stop it.
  std::filesystem::create_directories(dir / "staging" / "inner");
  Touch(dir / "staging" / "inner" / "t.dbf");
  RemoveTreeQuietly(dir / "staging");  // raises nothing; what the directory refuses stays
  // staging is itself an entry of the refused directory and stays; inner lies one level deeper,
  // where changes are allowed, and goes. So one refused removal does not keep RemoveTreeQuietly
  // from clearing what it can.
  EXPECT_TRUE(DirExists(dir / "staging"));
  EXPECT_FALSE(Exists(dir / "staging" / "inner"));
  EXPECT_TRUE(os.fired());
  // Outside the directory all goes on.
  Copy(t.path() / "outside.dbf", t.path() / "copy.dbf");
  MakeDirs(t.path() / "new" / "deeper");
  EXPECT_TRUE(FileExists(t.path() / "copy.dbf"));
  EXPECT_TRUE(DirExists(t.path() / "new" / "deeper"));
  RemoveTreeQuietly(t.path() / "new");
  EXPECT_FALSE(Exists(t.path() / "new"));
}

TEST(Fs, WildcardMatching) {
  // "*" on "" never enters the matching loop and passes by skipping trailing stars. "*a*b" on
  // "xaxbx" first matches "b" too early, then the second star grows to the end of the name with
  // "b" still unmatched.
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*", "", true},          {"X*.*", "x1a5.dbf", true},
      {"X*.*", "x1a5", false},  {"sysDump.D*.T*.txt", "SYSDUMP.D20261226.T101010.TXT", true},
      {"*.SQR", "q.sqr", true}, {"a?c", "abc", true},
      {"a?c", "ac", false},     {"**a", "bba", true},
      {"*a*b", "xaxb", true},   {"*a*b", "xaxbx", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchPattern(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
  }
}

// Counts the syncs that reach the system.
class SyncCountingOs : public Os {
 public:
  // Counts, then forwards to the real call, so files are written as usual.
  int FSync(int fd) override {
    ++syncs;
    return Os::FSync(fd);
  }
  int syncs = 0;
};

TEST(Fs, FilesOfTheScratchDirectoryAreNotSynced) {
  test::TempDir t;
  std::filesystem::create_directories(t.path() / "temp" / "deeper");
  SyncCountingOs os;
  ScopedOs use(os);
  // Joining "" adds a trailing separator, so the setting is also tested in that form.
  SetScratchDirectory(t.path() / "temp" / "");
  // The scratch directory is a setting that outlives this test; the destructor clears it even if
  // the test ends early, so later tests do not inherit a removed directory.
  struct Clear {
    ~Clear() { SetScratchDirectory({}); }
  } clear;
  // Only files directly in the scratch directory skip the sync: "deeper/.." leads back into it and
  // counts as inside, while a file in "deeper" is synced once.
  const struct {
    Path file;
    int syncs;
  } cases[] = {
      {t.path() / "temp" / "X1ASQL.dbf", 0},
      {t.path() / "temp" / "deeper" / ".." / "X1A51996.cdx", 0},
      {t.path() / "temp" / "deeper" / "kept.dbf", 1},
      {t.path() / "result.dbf", 1},
  };
  for (const auto& c : cases) {
    os.syncs = 0;
    WriteFileAtomically(c.file, "bytes", "index file");
    EXPECT_EQ(os.syncs, c.syncs) << c.file;
    EXPECT_TRUE(FileExists(c.file)) << c.file;
  }
  // With the setting cleared, the very path that needed no sync above now gets one.
  SetScratchDirectory({});
  os.syncs = 0;
  WriteFileAtomically(t.path() / "temp" / "X1ASQL.dbf", "again", "table");
  EXPECT_EQ(os.syncs, 1);
}

}  // namespace
}  // namespace velk::engine::fs
