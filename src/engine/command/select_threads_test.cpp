// A SELECT shared among threads writes what one thread writes, byte for byte, and fails and stops
// as one thread does. Small morsels make tables of a few thousand records go the parallel way: the
// driving table cut into many morsels, joined tables built each on a thread, duplicate removal,
// sorts and groups after them.

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>

#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/command/command.h"
#include "engine/dbf/table.h"
#include "engine/error.h"
#include "engine/fs/file.h"
#include "testing/temp_dir.h"

namespace velk::engine::command {
namespace {

constexpr Options kOneThread{.threads = 1};
constexpr Options kThreads{.threads = 4, .morsel_rows = 128};

std::string Pad(std::string s, size_t width) {
  if (s.size() < width) s.insert(0, width - s.size(), ' ');
  return s;
}

// Writes a table whose records hold the given field bytes as they stand; `deleted` marks them.
void WriteRaw(const fs::Path& path, const std::vector<dbf::FieldSpec>& specs,
              const std::vector<std::pair<bool, std::vector<std::string>>>& records) {
  auto t = dbf::Table::Create(path, specs);
  for (const auto& [deleted, fields] : records) {
    std::string r = deleted ? "*" : " ";
    for (const std::string& f : fields) r += f;
    ASSERT_EQ(r.size(), t->record_length());
    t->AppendRecord(r);
  }
  t->FlushAppends();
}

class SelectThreadsTest : public testing::Test {
 protected:
  void SetUp() override {
    session_.set_default_dir(dir_.path());
    session_.set_exact(true);
    // The driving table p: 3,000 persons in key order, some deleted, some keys with leading
    // zeros (another program's form of the same number).
    std::vector<std::pair<bool, std::vector<std::string>>> p, q, r;
    for (int k = 1; k <= 3000; ++k) {
      std::string key = k % 50 == 0
                            ? std::string(6 - std::to_string(k).size(), '0') + std::to_string(k)
                            : Pad(std::to_string(k), 6);
      const std::string a = Pad(std::to_string(k % 7) + "." + std::to_string(10 + k % 90), 5);
      p.push_back({k % 97 == 0, {key, std::string(1, static_cast<char>('a' + k % 5)) + "x ", a}});
    }
    // q: none, one or two rows a person, in the persons' order.
    for (int k = 1; k <= 3000; ++k) {
      for (int n = 0; n < k % 3; ++n) {
        q.push_back({k % 211 == 0, {Pad(std::to_string(k), 6), Pad(std::to_string(n + k % 9), 3)}});
      }
    }
    // r: every other person, out of order, so that its joins hash.
    for (int i = 0; i < 1500; ++i) {
      const int k = 1 + (i * 1237) % 3000;
      r.push_back({false, {Pad(std::to_string(k), 6), std::to_string(10 + k % 89)}});
    }
    WriteRaw(dir_.path() / "p.dbf",
             {{.name = "k", .type = 'N', .width = 6},
              {.name = "c", .type = 'C', .width = 3},
              {.name = "a", .type = 'N', .width = 5, .decimals = 2}},
             p);
    WriteRaw(dir_.path() / "q.dbf",
             {{.name = "k", .type = 'N', .width = 6}, {.name = "v", .type = 'N', .width = 3}}, q);
    for (const char* name : {"r.dbf", "s.dbf"}) {
      WriteRaw(dir_.path() / name,
               {{.name = "k", .type = 'N', .width = 6}, {.name = "w", .type = 'C', .width = 2}}, r);
    }
    // z: q with one key in another form late in the table: its build falls back to the general
    // keys after most of it was built from bytes.
    q[q.size() - 40].second[0] = "002990";
    WriteRaw(dir_.path() / "z.dbf",
             {{.name = "k", .type = 'N', .width = 6}, {.name = "v", .type = 'N', .width = 3}}, q);
    // h: long runs of one key that span several morsels, first ascending, then descending, then
    // a key from the start again; e: no records at all.
    std::vector<std::pair<bool, std::vector<std::string>>> h;
    for (int i = 0; i < 2000; ++i) {
      const int k = i < 900 ? 1 + i / 300 : i < 1800 ? 3000 - (i - 900) / 200 : 2;
      h.push_back({i % 401 == 0, {Pad(std::to_string(k), 6), Pad(std::to_string(i), 4)}});
    }
    WriteRaw(dir_.path() / "h.dbf",
             {{.name = "k", .type = 'N', .width = 6}, {.name = "n", .type = 'N', .width = 4}}, h);
    WriteRaw(dir_.path() / "e.dbf", {{.name = "k", .type = 'N', .width = 6}}, {});
  }

  std::vector<std::string> Rows(const std::string& command, const Options& options) {
    const Result r = Execute(session_, command, options);
    std::vector<std::string> rows = RecordBytes(session_.Area(r.alias).table());
    session_.CloseArea(session_.Area(r.alias).number());
    return rows;
  }

  test::TempDir dir_;
  Session session_;
};

TEST_F(SelectThreadsTest, WritesWhatOneThreadWrites) {
  const std::vector<std::string> commands = {
      // One joined table, rows copied and computed.
      "SELECT p.k, p.c, q.v, p.a * 2 twice FROM p INNER JOIN q ON q.k = p.k INTO TABLE o",
      // The same over a table whose key bytes change form part-way.
      "SELECT p.k, z.v FROM p INNER JOIN z ON z.k = p.k INTO TABLE o",
      // Several joined tables (each built on a thread), outer joins, conditions at each level.
      "SELECT p.k, q.v, r.w FROM p LEFT JOIN q ON q.k = p.k AND q.v > 2 LEFT JOIN r ON r.k = p.k "
      "WHERE p.a > 1 AND (ISNULL(r.w) OR r.w < '60') INTO TABLE o",
      // Four large joined tables: each built on a thread of its own.
      "SELECT p.k, q.v, r.w, z.v zv, s.w sw FROM p LEFT JOIN q ON q.k = p.k LEFT JOIN r ON r.k = "
      "p.k "
      "LEFT JOIN z ON z.k = p.k INNER JOIN s ON s.k = p.k INTO TABLE o",
      // Duplicate removal, union, a sort on an expression that is no column, groups.
      "SELECT DISTINCT p.c, q.v FROM p INNER JOIN q ON q.k = p.k INTO TABLE o",
      "SELECT p.k FROM p WHERE p.a < 2 UNION SELECT q.k FROM q WHERE q.v > 3 INTO TABLE o",
      "SELECT p.k, p.c FROM p LEFT JOIN r ON r.k = p.k ORDER BY r.w DESC, p.a INTO TABLE o",
      "SELECT p.c, COUNT(*) n, SUM(q.v) s FROM p INNER JOIN q ON q.k = p.k GROUP BY p.c "
      "INTO TABLE o",
  };
  for (const std::string& c : commands) {
    const std::vector<std::string> one = Rows(c, kOneThread);
    EXPECT_GT(one.size(), 5u) << c;
    EXPECT_EQ(Rows(c, kThreads), one) << c;
    EXPECT_EQ(Rows(c, {.threads = 3, .morsel_rows = 1000}), one) << c;
  }
}

// Joined tables whose chains of one key cross morsels, in and out of order; empty tables on
// either side; a union whose members each drive the table the other joins; tables whose last
// records are still held in memory.
TEST_F(SelectThreadsTest, WritesWhatOneThreadWritesAtTheEdges) {
  const std::vector<std::string> commands = {
      "SELECT p.k, h.n FROM p INNER JOIN h ON h.k = p.k INTO TABLE o",
      "SELECT p.k, h.n FROM p LEFT JOIN h ON h.k = p.k AND h.n > 500 ORDER BY h.n DESC "
      "INTO TABLE o",
      "SELECT p.k, e.k ek FROM p LEFT JOIN e ON e.k = p.k INTO TABLE o",
      "SELECT e.k, p.c FROM e INNER JOIN p ON p.k = e.k INTO TABLE o",
      "SELECT p.k, e.k ek FROM p INNER JOIN e ON e.k = p.k INTO TABLE o",
      "SELECT p.k, q.v FROM p INNER JOIN q ON q.k = p.k UNION ALL SELECT q.k, p.a FROM q "
      "INNER JOIN p ON p.k = q.k INTO TABLE o",
      "SELECT p.k, q.v, r.w, s.w sw, h.n FROM p LEFT JOIN q ON q.k = p.k LEFT JOIN r ON r.k = "
      "p.k LEFT JOIN s ON s.k = p.k LEFT JOIN h ON h.k = p.k UNION SELECT q.k, q.v, r.w, s.w, "
      "h.n FROM q LEFT JOIN r ON r.k = q.k LEFT JOIN s ON s.k = q.k INNER JOIN h ON h.k = q.k "
      "INTO TABLE o",
  };
  auto all = [&] {
    for (const std::string& c : commands) {
      const std::vector<std::string> one = Rows(c, kOneThread);
      EXPECT_EQ(Rows(c, kThreads), one) << c;
      EXPECT_EQ(Rows(c, {.threads = 2, .morsel_rows = 100}), one) << c;
    }
  };
  all();
  // One file joined to itself through a second work area.
  session_.Use("p", {.alias = "p2", .select = false});
  const std::string self =
      "SELECT p.k, p2.c FROM p INNER JOIN p2 ON p2.k = p.k + 1 AND p2.a > 3 INTO TABLE o";
  const std::vector<std::string> one = Rows(self, kOneThread);
  EXPECT_GT(one.size(), 100u);
  EXPECT_EQ(Rows(self, kThreads), one);
  session_.CloseArea(session_.Area("p2").number());
  // Targets that the first plan opens or names for itself: a database not open yet, a cursor.
  session_.CreateDatabase("d");
  for (const char* into : {"TABLE dd DATABASE d", "CURSOR cc"}) {
    const std::string c =
        std::string("SELECT p.k, q.v FROM p INNER JOIN q ON q.k = p.k INTO ") + into;
    session_.CloseDatabase("d");
    const std::vector<std::string> first = Rows(c, kOneThread);
    session_.CloseDatabase("d");
    EXPECT_EQ(Rows(c, kThreads), first) << c;
  }
  EXPECT_TRUE(session_.OpenDatabase("d").IsRegistered("dd"));
  // The last records of p and h gathered in memory, not yet in their files.
  for (const char* name : {"p", "h"}) {
    session_.CloseArea(session_.Area(name).number());
    dbf::Table& t = session_.Use(name, {.mode = dbf::OpenMode::kExclusive}).table();
    for (uint32_t r = 1; r <= 300; ++r) t.AppendRecord(std::string(t.Record(r)));
    ASSERT_FALSE(t.Settled());
  }
  all();
}

TEST_F(SelectThreadsTest, FailsWithTheErrorOfTheFirstRowThatFails) {
  // Two rows fail, in different morsels: the earlier one's error is raised, whichever thread
  // meets its row first, and the old target stays.
  Execute(session_, "SELECT k FROM p WHERE k < 3 INTO TABLE o");
  const std::string command =
      "SELECT p.k, IIF(p.k = 2900, 2 / (p.k - 2900), IIF(p.k = 1801, 1 / (p.k - 1801), 0)) x "
      "FROM p INNER JOIN q ON q.k = p.k INTO TABLE o";
  auto error_of = [&](const std::string& text, const Options& options) {
    try {
      Execute(session_, text, options);
    } catch (const Error& e) {
      return std::to_string(e.code()) + " at " + std::to_string(e.position()) + ": " + e.what();
    }
    return std::string("no error");
  };
  const std::string one = error_of(command, kOneThread);
  EXPECT_EQ(one.rfind("1307 at ", 0), 0u) << one;
  // The later row's division alone fails at another place of the text.
  std::string later = command;
  later.replace(later.find("p.k = 1801"), 10, "p.k = 9999");
  EXPECT_NE(error_of(later, kOneThread), one);
  EXPECT_EQ(error_of(later, kThreads), error_of(later, kOneThread));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(error_of(command, kThreads), one);
  EXPECT_EQ(session_.Area("o").table().RecordCount(), 2u);
  EXPECT_EQ(fs::List(dir_.path(), "o.*").size(), 1u);
  // Builds that fail: one table from morsels, and four tables each on a thread, where the later
  // table fails at an earlier record.
  for (const std::string& c : {
           std::string("SELECT p.k FROM p INNER JOIN q ON q.k = p.k AND 1 / (q.v - 7) > 0 INTO "
                       "TABLE o"),
           std::string("SELECT p.k FROM p LEFT JOIN q ON q.k = p.k LEFT JOIN r ON r.k = p.k "
                       "LEFT JOIN s ON s.k = p.k AND 1 / (s.k - 1238) > 0 LEFT JOIN h ON h.k = "
                       "p.k AND 1 / (h.n - 5) > 0 INTO TABLE o"),
       }) {
    const std::string first = error_of(c, kOneThread);
    EXPECT_EQ(first.rfind("1307 at ", 0), 0u) << first;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(error_of(c, kThreads), first);
  }
  EXPECT_EQ(session_.Area("o").table().RecordCount(), 2u);
}

TEST_F(SelectThreadsTest, StopsWhenInterruptedAndGoesOn) {
  Execute(session_, "SELECT k FROM p WHERE k < 3 INTO TABLE o");
  int polls = 0;
  session_.set_interrupt([&] { return ++polls >= 2; });
  try {
    Execute(session_, "SELECT p.k, q.v FROM p INNER JOIN q ON q.v >= 0 INTO TABLE o", kThreads);
    FAIL() << "not interrupted";
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), kInterrupted);
  }
  EXPECT_EQ(session_.Area("o").table().RecordCount(), 2u);
  EXPECT_EQ(fs::List(dir_.path(), "o.*").size(), 1u);
  session_.set_interrupt({});
  EXPECT_EQ(Rows("SELECT p.k FROM p INNER JOIN q ON q.k = p.k INTO TABLE o", kThreads),
            Rows("SELECT p.k FROM p INNER JOIN q ON q.k = p.k INTO TABLE o", kOneThread));
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
constexpr bool kSanitized = __has_feature(address_sanitizer) || __has_feature(thread_sanitizer);
#else
constexpr bool kSanitized = false;
#endif

long PeakKilobytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// A join that makes many rows of each driving record (here every record of q for each of p) is
// written as it goes, on threads as on one: the rows a thread has made wait for their turn in
// bounded room, not a whole morsel's worth of them.
TEST_F(SelectThreadsTest, HoldsBoundedRowsOfAJoinThatMultipliesThem) {
  const Options threads{.threads = 3, .morsel_rows = 500};
  const std::string c = "SELECT p.k, q.v FROM p INNER JOIN q ON q.v >= 0 WHERE p.k <= 700 INTO ";
  const uint32_t rows = Execute(session_, c + "TABLE one", kOneThread).rows;
  EXPECT_GT(rows, 2'000'000u);
  const long before = PeakKilobytes();
  EXPECT_EQ(Execute(session_, c + "TABLE par", threads).rows, rows);
  // A morsel's rows alone would be 16 MB. (The sanitizers' own memory makes the figure theirs.)
  if (!kSanitized) {
    EXPECT_LT(PeakKilobytes() - before, 10 << 10);
  }
  session_.CloseArea(session_.Area("one").number());
  session_.CloseArea(session_.Area("par").number());
  auto bytes = [&](const char* name) {
    std::ifstream in(dir_.path() / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_TRUE(bytes("one.dbf") == bytes("par.dbf"));
  // A failure, and an interrupt, after some of a morsel's rows were handed over.
  const std::string failing =
      "SELECT p.k, q.v, IIF(p.k = 150, 1 / (p.k - 150), IIF(p.k = 600, 2 / (p.k - 600), 0)) x "
      "FROM p INNER JOIN q ON q.v >= 0 WHERE p.k <= 700 INTO TABLE par";
  auto error_of = [&](const Options& options) {
    try {
      Execute(session_, failing, options);
    } catch (const Error& e) {
      return std::to_string(e.code()) + " at " + std::to_string(e.position()) + ": " + e.what();
    }
    return std::string("no error");
  };
  const std::string one = error_of(kOneThread);
  EXPECT_EQ(one.rfind("1307 at ", 0), 0u) << one;
  EXPECT_EQ(error_of(threads), one);
  int polls = 0;
  session_.set_interrupt([&] { return ++polls >= 3; });
  EXPECT_EQ(error_of(threads).rfind(std::to_string(kInterrupted) + " at ", 0), 0u);
  EXPECT_EQ(fs::List(dir_.path(), "par.*").size(), 1u);
}

// Threads that cannot be made (the system has none to give) leave the work to this thread: the
// same rows, no error of their own.
TEST_F(SelectThreadsTest, GoesOnWhenNoThreadCanBeMade) {
  const std::vector<std::string> commands = {
      "SELECT p.k, q.v FROM p INNER JOIN q ON q.k = p.k INTO TABLE o",
      "SELECT p.k, q.v, r.w, z.v zv, s.w sw FROM p LEFT JOIN q ON q.k = p.k LEFT JOIN r ON r.k = "
      "p.k LEFT JOIN z ON z.k = p.k INNER JOIN s ON s.k = p.k INTO TABLE o",
  };
  std::vector<std::vector<std::string>> one;
  for (const std::string& c : commands) one.push_back(Rows(c, kOneThread));
  // A stack no address space holds: every new thread fails to start.
  pthread_attr_t old, huge;
  ASSERT_EQ(pthread_getattr_default_np(&old), 0);
  pthread_attr_init(&huge);
  pthread_attr_setstacksize(&huge, size_t{1} << 46);
  ASSERT_EQ(pthread_setattr_default_np(&huge), 0);
  std::vector<std::vector<std::string>> threads;
  std::string error;
  try {
    for (const std::string& c : commands) threads.push_back(Rows(c, kThreads));
  } catch (const std::exception& e) {
    error = e.what();
  }
  pthread_setattr_default_np(&old);
  pthread_attr_destroy(&huge);
  pthread_attr_destroy(&old);
  EXPECT_EQ(error, "");
  EXPECT_EQ(threads, one);
}

// The session's variables are the program's: they are read on the thread that runs the command,
// never on the others, however the SELECT shares its work.
TEST_F(SelectThreadsTest, ReadsTheProgramsVariablesOnThisThreadOnly) {
  std::mutex mu;
  std::set<std::thread::id> readers;
  session_.set_variables([&](std::string_view name, Value& out) {
    std::lock_guard lock(mu);
    readers.insert(std::this_thread::get_id());
    if (name != "lim") return false;
    out = Value::Int(4);
    return true;
  });
  for (const std::string& c : {
           std::string("SELECT p.k, q.v FROM p INNER JOIN q ON q.k = p.k WHERE q.v < lim INTO "
                       "TABLE o"),
           std::string("SELECT p.k, q.v FROM p INNER JOIN q ON q.k = p.k AND q.v < lim INTO "
                       "TABLE o"),
           std::string("SELECT p.k, q.v + lim x FROM p LEFT JOIN q ON q.k = p.k LEFT JOIN r ON "
                       "r.k = p.k LEFT JOIN z ON z.k = p.k AND z.v > lim LEFT JOIN s ON s.k = p.k "
                       "INTO TABLE o"),
       }) {
    readers.clear();
    const std::vector<std::string> one = Rows(c, kOneThread);
    EXPECT_GT(one.size(), 5u) << c;
    EXPECT_EQ(Rows(c, kThreads), one) << c;
    EXPECT_EQ(readers, std::set<std::thread::id>{std::this_thread::get_id()}) << c;
  }
}

}  // namespace
}  // namespace velk::engine::command
