// Two processes appending to one table opened shared: every record of each lands in a slot of its
// own with its own memo blocks, the header counts them all, and no slot holds the end-of-file
// byte, as the engine and python dbfread read the files back.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include "engine/dbf/table.h"
#include "engine/error.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace velk::engine::dbf {
namespace {

constexpr int kWriters = 2;
constexpr int kEach = 3000;

// Opens the table, waits until `start` is closed, appends kEach records and exits: 0 when all
// went in.
[[noreturn]] void Writer(const fs::Path& table, int who, int start) {
  int status = 1;
  try {
    auto tab = Table::Open(table, OpenMode::kShared);
    char c;
    if (read(start, &c, 1) == 0) {
      for (int i = 0; i < kEach; ++i) {
        const std::string id = std::to_string(who) + "." + std::to_string(i);
        tab->Append({{Value::Text(id), Value::Text("memo of " + id)}});
      }
      status = 0;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "writer %d: %s\n", who, e.what());
  }
  _exit(status);
}

TEST(SharedAppend, TwoProcessesAppendingLoseNoRecord) {
  test::TempDir dir;
  const fs::Path table = dir.path() / "shared.dbf";
  std::vector<FieldSpec> fields{{.name = "id", .width = 8}, {.name = "note", .type = 'M'}};
  Table::Create(table, fields).reset();
  int start[2];
  ASSERT_EQ(pipe(start), 0);
  std::vector<pid_t> writers;
  for (int w = 0; w < kWriters; ++w) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(start[1]);
      Writer(table, w, start[0]);
    }
    writers.push_back(pid);
  }
  close(start[0]);
  close(start[1]);  // the writers go
  for (pid_t pid : writers) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed";
  }

  auto tab = Table::Open(table, OpenMode::kShared);
  ASSERT_EQ(tab->RecordCount(), static_cast<uint32_t>(kWriters * kEach));
  std::set<std::string> seen;
  for (uint32_t r = 1; r <= tab->RecordCount(); ++r) {
    ASSERT_EQ(tab->Record(r)[0], ' ') << "slot " << r;
    std::string id = tab->Get(r, 0).text();
    id.erase(id.find_last_not_of(' ') + 1);
    EXPECT_EQ(tab->Get(r, 1).text(), "memo of " + id) << "slot " << r;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), static_cast<size_t>(kWriters * kEach)) << "a record was overwritten";

  test::RunResult r =
      test::RunProgram({"/usr/bin/python3", "-c",
                        "import sys\nfrom dbfread import DBF\nt = DBF(sys.argv[1])\n"
                        "rs = list(t.records)\n"
                        "print(t.header.numrecords, len(rs), len(list(t.deleted)),\n"
                        "      all(r['note'] == 'memo of ' + r['id'] for r in rs))",
                        table.string()},
                       dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  std::ostringstream want;
  want << kWriters * kEach << " " << kWriters * kEach << " 0 True\n";
  EXPECT_EQ(r.out, want.str());
}

}  // namespace
}  // namespace velk::engine::dbf
