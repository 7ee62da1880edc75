// A SELECT ... INTO TABLE killed part-way (SIGKILL, no clean-up at all) leaves the old target or
// the new one, whole, and the registration that goes with it; never a short table that looks
// whole. A child process runs the command and kills itself at a chosen poll of the interrupt
// callback (one every 4096 rows), so each kill lands at a known row count.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ostream>

#include "engine/command/command.h"
#include "engine/error.h"
#include "testing/temp_dir.h"

namespace velk::engine::command {
namespace {

constexpr int kRows = 40000;  // about ten polls
constexpr uint32_t kOldRows = 3;

struct KillCase {
  const char* name;
  const char* into;     // the SELECT's columns and target, after "SELECT "
  const char* old_sql;  // the command that made the old target
  size_t old_columns;
};

// Shown as the case it is in test names.
void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }

class SelectKillTest : public testing::TestWithParam<KillCase> {
 protected:
  void SetUp() override {
    Session s;
    s.set_default_dir(dir_.path());
    Execute(s, "CREATE TABLE big FREE (id N(6), txt C(10))");
    WorkArea& a = s.Area("big");
    for (int i = 0; i < kRows; ++i) a.Append({Value::Int(i), Value::Text("row")});
    s.CreateDatabase("queries");
    Execute(s, GetParam().old_sql);
  }

  // Runs the command in a child that kills itself at poll `kill_at` (0: never); true when the
  // child was killed.
  bool RunAndKill(int kill_at) {
    const pid_t pid = fork();
    if (pid < 0) ADD_FAILURE() << "fork";
    if (pid == 0) {
      Session s;
      s.set_default_dir(dir_.path());
      int polls = 0;
      s.set_interrupt([&] {
        if (++polls == kill_at) raise(SIGKILL);
        return false;
      });
      try {
        s.OpenDatabase("queries");
        Execute(s, std::string("SELECT ") + GetParam().into);
      } catch (...) {
        _exit(3);
      }
      _exit(0);
    }
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    if (kill_at > 0 && WIFSIGNALED(status)) return true;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the command failed";
    return false;
  }

  test::TempDir dir_;
};

TEST_P(SelectKillTest, LeavesTheOldTableOrTheNewOne) {
  int kills = 0;
  for (int kill_at : {1, 2, 4, 7, 9, 11, 0}) {
    SCOPED_TRACE("killed at poll " + std::to_string(kill_at));
    kills += RunAndKill(kill_at) ? 1 : 0;
    Session s;
    s.set_default_dir(dir_.path());
    container::Database& db = s.OpenDatabase("queries");
    WorkArea& r = s.Use("res");
    const uint32_t n = r.RecCount();
    EXPECT_TRUE(n == kOldRows || n == static_cast<uint32_t>(kRows)) << n << " rows";
    if (kill_at == 0) {
      EXPECT_EQ(n, static_cast<uint32_t>(kRows));
    }
    // The registration is the one of the table in place.
    ASSERT_TRUE(db.IsRegistered("res"));
    EXPECT_EQ(db.Find("res")->columns.size(), r.columns().size());
    EXPECT_EQ(r.columns().size(), n == kOldRows ? GetParam().old_columns : 2u);
    // Every record reads, memo values included.
    r.GoBottom();
    EXPECT_EQ(r.Get("id"), Value::Int(n == kOldRows ? 2 : kRows - 1));
    if (n != kOldRows) {
      EXPECT_FALSE(r.Get(r.columns()[1].name).is_null());
    }
  }
  EXPECT_GE(kills, 4);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, SelectKillTest,
    testing::Values(KillCase{"plain", "id, txt FROM big INTO TABLE res DATABASE queries",
                             "SELECT id FROM big WHERE id < 3 INTO TABLE res DATABASE queries", 1},
                    KillCase{"sorted",
                             "id, txt FROM big ORDER BY id INTO TABLE res DATABASE queries",
                             "SELECT id FROM big WHERE id < 3 INTO TABLE res DATABASE queries", 1},
                    KillCase{"memo_over_memo",
                             "id, REPLICATE(txt, 30) AS m FROM big INTO TABLE res DATABASE queries",
                             "SELECT id, REPLICATE(txt, 40) AS old_memo FROM big WHERE id < 3 "
                             "INTO TABLE res DATABASE queries",
                             2}),
    [](const testing::TestParamInfo<KillCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace velk::engine::command
