// What the script files cannot show: the files a command leaves behind when it is interrupted,
// a cursor's files, and sums of the field types CREATE TABLE does not make.

#include "engine/command/command.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "engine/dbf/table.h"
#include "engine/error.h"
#include "engine/fs/file.h"
#include "testing/temp_dir.h"

namespace velk::engine::command {
namespace {

class CommandTest : public testing::Test {
 protected:
  void SetUp() override {
    session_.set_default_dir(dir_.path());
    session_.set_exact(true);
    Execute(session_, "CREATE TABLE big FREE (id N(6), txt C(10))");
    WorkArea& a = session_.Area("big");
    for (int i = 0; i < 20000; ++i) a.Append({Value::Int(i), Value::Text("row")});
  }

  test::TempDir dir_;
  Session session_;
};

TEST_F(CommandTest, InterruptedSelectLeavesTheOldTargetAsItWas) {
  container::Database& db = session_.CreateDatabase("queries");
  // An earlier result of the same name, open and registered, stays: the new one is written beside
  // it and never put in place.
  Execute(session_, "SELECT id FROM big WHERE id < 3 INTO TABLE res DATABASE queries");
  ASSERT_TRUE(db.IsRegistered("res"));
  int polls = 0;
  session_.set_interrupt([&] { return ++polls >= 2; });
  try {
    Execute(session_, "SELECT id, txt FROM big INTO TABLE res DATABASE queries");
    FAIL() << "not interrupted";
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), kInterrupted);
  }
  EXPECT_GE(polls, 2);
  EXPECT_TRUE(db.IsRegistered("res"));
  ASSERT_NE(session_.Find("res"), nullptr);
  EXPECT_EQ(session_.Find("res")->table().RecordCount(), 3u);
  EXPECT_EQ(session_.Find("res")->columns().size(), 1u);
  // Nothing of the half-written table stays behind.
  EXPECT_EQ(fs::List(dir_.path(), "res.*").size(), 1u);
  // The session goes on: the next command runs.
  session_.set_interrupt({});
  EXPECT_EQ(Execute(session_, "SELECT id FROM big WHERE id < 5 INTO TABLE res").rows, 5u);
  EXPECT_EQ(fs::List(dir_.path(), "res.*").size(), 1u);
}

TEST_F(CommandTest, CursorFilesGoAwayAndItsAliasIsCurrent) {
  Result r = Execute(session_, "SELECT id FROM big WHERE id >= 19998 INTO CURSOR csrTail");
  EXPECT_EQ(r.rows, 2u);
  EXPECT_EQ(r.alias, "csrTail");
  WorkArea* current = session_.current();
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current->alias(), "csrTail");
  EXPECT_FALSE(fs::Exists(current->table().path()));
  current->GoTop();
  EXPECT_EQ(current->Get("id"), Value::Int(19998));
  current->Replace("id", Value::Int(1));
  EXPECT_EQ(current->Get("id"), Value::Int(1));
}

TEST_F(CommandTest, ErrorsCarryThePositionOfTheToken) {
  const std::string text = "SELECT id FROM big WHERE txt = 1 INTO TABLE r";
  try {
    Execute(session_, text);
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), kDataTypeMismatch);
    EXPECT_EQ(e.position(), static_cast<int>(text.find('=')));
  }
}

// A sum keeps the decimals of what it adds: four for currency, a double's own.
TEST_F(CommandTest, SumsOfCurrencyAndDoubleKeepTheirDecimals) {
  {
    std::vector<dbf::FieldSpec> specs{{.name = "y", .type = 'Y'},
                                      {.name = "b", .type = 'B', .decimals = 0},
                                      {.name = "g", .type = 'N', .width = 2}};
    auto t = dbf::Table::Create(dir_.path() / "money.dbf", specs);
    t->Append(std::vector<Value>{Value::Num(*Number::Parse("1.2345")),
                                 Value::Num(*Number::Parse("0.25")), Value::Int(1)});
    t->Append(std::vector<Value>{Value::Num(*Number::Parse("2.5")),
                                 Value::Num(*Number::Parse("0.5")), Value::Int(1)});
  }
  Execute(session_, "SELECT g, SUM(y) AS sy, SUM(b) AS sb FROM money GROUP BY g INTO TABLE s");
  WorkArea& s = session_.Area("s");
  s.GoTop();
  EXPECT_EQ(s.Get("sy"), Value::Num(*Number::Parse("3.7345")));
  EXPECT_DOUBLE_EQ(s.Get("sb").number().ToDouble(), 0.75);
}

// Counts the writes that reach the files.
class CountingOs : public fs::Os {
 public:
  ssize_t PWrite(int fd, const void* buf, size_t n, uint64_t offset) override {
    ++writes;
    return Os::PWrite(fd, buf, n, offset);
  }
  int writes = 0;
};

// The records of a table file as its bytes stand (deletion flag first), read past the engine.
std::vector<std::string> OnDisk(const fs::Path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string b((std::istreambuf_iterator<char>(in)), {});
  auto le = [&](size_t at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v * 256 + static_cast<unsigned char>(b[at + i]);
    return v;
  };
  const uint32_t count = le(4, 4), header = le(8, 2), length = le(10, 2);
  std::vector<std::string> rows;
  for (uint32_t r = 0; r < count; ++r) rows.push_back(b.substr(header + r * length, length));
  return rows;
}

// REPLACE changes a record's fields in memory, in written order, and writes the record once when
// it is done with it; the file and the index then hold what writing field by field would leave.
TEST_F(CommandTest, ReplaceWritesEachRecordOnceAndOnlyWhenItChanged) {
  Execute(session_, "CREATE TABLE w FREE (a N(3), b N(3), c N(3))");
  WorkArea& w = session_.Area("w");
  for (int v : {1, 2, 3, 4}) w.Append({Value::Int(v), Value::Int(0), Value::Int(0)});
  w.IndexOn("b", "b");
  CountingOs os;
  {
    fs::ScopedOs scoped(os);
    // b reads the a just assigned, c the b.
    EXPECT_EQ(Execute(session_, "REPLACE a WITH a * 10, b WITH 100 - a, c WITH b + 1 ALL").rows,
              4u);
  }
  // The table is held exclusively: the four records go in one write (the date of last update was
  // written by Append).
  EXPECT_EQ(os.writes, 1);
  EXPECT_EQ(OnDisk(dir_.path() / "w.dbf"),
            (std::vector<std::string>{"  10 90 91", "  20 80 81", "  30 70 71", "  40 60 61"}));
  // The tag follows the new keys: in order of b, 40 comes first.
  w.SetOrder("b");
  w.GoTop();
  EXPECT_EQ(w.Get("a").Debug(), "40");
  EXPECT_TRUE(w.Seek(Value::Int(80)));
  EXPECT_EQ(w.Recno(), 2u);
  EXPECT_FALSE(w.Seek(Value::Int(0)));
  // Values that leave the bytes as they were write nothing.
  const std::string stamp = w.table().ChangeStamp();
  os.writes = 0;
  {
    fs::ScopedOs scoped(os);
    Execute(session_, "REPLACE a WITH a, c WITH c ALL");
  }
  EXPECT_EQ(os.writes, 0);
  EXPECT_EQ(w.table().ChangeStamp(), stamp);
}

// A field copied from another table through a relation: its bytes when they are in the engine's
// own form and of the target's shape, else its value. Both ways give the same records, for bytes
// of every form, a null, a shape that differs and a record the relation does not find.
TEST_F(CommandTest, ReplaceCopiesFieldsAsTheirValuesWouldBeWritten) {
  Execute(session_,
          "CREATE TABLE src FREE (k C(2), n N(5,1), c C(4), d D, l L, w N(6), z N(4) NULL)");
  WorkArea& src = session_.Area("src");
  dbf::Table& st = src.table();
  // k, n, c, d, l, w, z (null when empty)
  const char* rows[][7] = {{"a1", "  7.5", "text", "20010203", "T", "    12", "  42"},
                           {"a2", "007.5", "  lt", "        ", "F", "000012", ""},
                           {"a3", " -0.0", "abcd", "2001023x", "?", "  1e+3", "-  1"},
                           {"a4", "     ", "    ", "00000000", " ", "   -12", "   0"}};
  for (const auto& r : rows) {
    std::string rec = st.BlankRecord();
    for (int f = 0; f < 7; ++f) {
      const dbf::Field& fd = st.fields()[static_cast<size_t>(f)];
      if (f == 6 && r[f][0] == '\0') {
        st.EncodeField(f, Value(), rec.data());
        continue;
      }
      std::memcpy(rec.data() + fd.offset, r[f], static_cast<size_t>(fd.width));
      if (fd.null_bit >= 0) st.CopyFieldBytes(f, r[f], rec.data());
    }
    st.AppendRecord(rec);
  }
  src.IndexOn("k", "k");
  src.SetOrder("k");
  std::vector<std::vector<std::string>> got;
  for (bool fast : {true, false}) {
    const std::string name = fast ? "dfast" : "dslow";
    Execute(session_, "CREATE TABLE " + name +
                          " FREE (k C(2), n N(5,1), c C(4), d D, l L, w N(7), z N(4) NULL)");
    WorkArea& dst = session_.Area(name);
    for (const char* k : {"a1", "a2", "a3", "a4", "zz"}) dst.Append({Value::Text(k)});
    dst.SetRelation("k", src);
    EXPECT_EQ(Execute(session_,
                      "REPLACE ALL n WITH src.n, c WITH src.c, d WITH src.d, l WITH src.l, "
                      "w WITH src.w, z WITH src.z",
                      {.fast_paths = fast})
                  .rows,
              5u);
    got.push_back(RecordBytes(dst.table()));
  }
  EXPECT_EQ(got[0], got[1]);
  ASSERT_EQ(got[0].size(), 6u);
  EXPECT_EQ(got[0][1].substr(1, 22), "a1  7.5text20010203T  ");
  EXPECT_EQ(got[0][2].substr(1, 7), "a2  7.5");  // the leading zeros go with the value
}

// A REPLACE read once and run for each of many records does what running its text each time does;
// it refuses to run once a work area it reads is closed.
TEST_F(CommandTest, APreparedReplaceRunsAgainAndAgain) {
  Execute(session_, "CREATE TABLE fill FREE (id N(6), txt C(10), twice N(7))");
  WorkArea& fill = session_.Area("fill");
  WorkArea& big = session_.Area("big");
  session_.Select("fill");
  Prepared p = Prepare(session_, "REPLACE id WITH big.id, txt WITH big.txt, twice WITH id * 2");
  {
    dbf::DeferWrites defer(fill.table());
    for (big.GoTop(); !big.Eof(); big.Skip()) {
      fill.AppendBlank();
      EXPECT_EQ(p.Run().rows, 1u);
    }
    defer.Finish();
  }
  const std::vector<std::string> rows = OnDisk(dir_.path() / "fill.dbf");
  ASSERT_EQ(rows.size(), 20000u);
  EXPECT_EQ(rows[0], "      0row             0");
  EXPECT_EQ(rows[19999], "  19999row         39998");
  session_.Close("big");
  auto code = [](const std::function<void()>& f) {
    try {
      f();
    } catch (const Error& e) {
      return e.code();
    }
    return 0;
  };
  EXPECT_EQ(code([&] { p.Run(); }), kAliasNotFound);
  // A work area opened again under the same number, on a table of one field, is not the one the
  // command was bound to either (the new one may well live where the old one did).
  const int number = fill.number();
  session_.Close("fill");
  dbf::Table::Create(dir_.path() / "one.dbf",
                     std::vector<dbf::FieldSpec>{{.name = "id", .width = 1}});
  session_.UseFile(dir_.path() / "one.dbf", {.alias = "fill", .area = number});
  session_.UseFile(dir_.path() / "big.dbf", {.alias = "big", .select = false});
  EXPECT_EQ(code([&] { p.Run(); }), kAliasNotFound);
  EXPECT_EQ(code([&] { Prepare(session_, "SELECT * FROM fill INTO CURSOR c"); }), kSyntaxError);
  EXPECT_EQ(code([&] { Prepare(session_, "REPLACE nothere WITH 1"); }), kVariableNotFound);
}

// An expression that fails part-way through a record leaves the assignments before it, written,
// and the records after it untouched; so does a single-record REPLACE.
TEST_F(CommandTest, ReplaceFailingPartWayLeavesWhatWasAssignedBeforeIt) {
  Execute(session_, "CREATE TABLE w FREE (a N(3), b N(2))");
  WorkArea& w = session_.Area("w");
  for (int v : {1, 50, 2}) w.Append({Value::Int(v), Value::Int(v)});
  w.IndexOn("a", "a");
  try {
    Execute(session_, "REPLACE ALL a WITH a + 100, b WITH b * 2");
    FAIL() << "no overflow";
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), kNumericOverflow);
  }
  EXPECT_EQ(OnDisk(dir_.path() / "w.dbf"),
            (std::vector<std::string>{" 101 2", " 15050", "   2 2"}));
  w.SetOrder("a");
  EXPECT_TRUE(w.Seek(Value::Int(150)));
  EXPECT_EQ(w.Recno(), 2u);
  w.Go(3);
  EXPECT_THROW(Execute(session_, "REPLACE a WITH 7, b WITH 100"), Error);
  EXPECT_EQ(OnDisk(dir_.path() / "w.dbf")[2], "   7 2");
}

// The work area's Replace of several fields writes the record once; the single-field one writes
// through at once, so another opener sees it without the pointer moving.
TEST_F(CommandTest, ReplacesOfOneRecordThroughTheWorkAreaAreWrittenTogether) {
  Execute(session_, "CREATE TABLE w FREE (a N(3), b N(3))");
  WorkArea& w = session_.Area("w");
  for (int v : {1, 2}) w.Append({Value::Int(v), Value::Int(v)});
  CountingOs os;
  {
    fs::ScopedOs scoped(os);
    for (w.GoTop(); !w.Eof(); w.Skip()) {
      const std::pair<int, Value> both[] = {{0, Value::Int(7)}, {1, Value::Int(8)}};
      w.Replace(both);
    }
  }
  EXPECT_EQ(os.writes, 2);
  EXPECT_EQ(OnDisk(dir_.path() / "w.dbf"), (std::vector<std::string>{"   7  8", "   7  8"}));
  w.Go(1);
  w.Replace("a", Value::Int(5));
  EXPECT_EQ(OnDisk(dir_.path() / "w.dbf")[0], "   5  8");
}

// APPEND FROM writes its records in blocks (more than one here) and keeps the tags current;
// deleted source records are skipped.
TEST_F(CommandTest, AppendFromInBlocksKeepsEveryRecordAndTheTags) {
  Execute(session_, "CREATE TABLE wide FREE (id N(6), pad C(200))");
  WorkArea& src = session_.Area("wide");
  for (int i = 0; i < 12000; ++i) src.Append({Value::Int(i), Value::Text("p")});
  for (int r : {1, 5000, 12000}) {
    src.Go(r);
    src.Delete();
  }
  Execute(session_, "CREATE TABLE dst FREE (pad C(200), id N(6), extra C(1))");
  WorkArea& dst = session_.Area("dst");
  dst.Append({Value::Text("old"), Value::Int(-1), Value::Text("x")});
  dst.IndexOn("id", "id");
  session_.Select("dst");
  EXPECT_EQ(Execute(session_, "APPEND FROM wide").rows, 11997u);
  EXPECT_EQ(dst.Recno(), 11998u);
  const std::vector<std::string> rows = OnDisk(dir_.path() / "dst.dbf");
  ASSERT_EQ(rows.size(), 11998u);
  auto row = [](const char* pad, int id, const char* extra) {
    std::string r = " " + std::string(pad) + std::string(200 - std::strlen(pad), ' ');
    std::string n = std::to_string(id);
    return r + std::string(6 - n.size(), ' ') + n + extra;
  };
  EXPECT_EQ(rows[0], row("old", -1, "x"));
  EXPECT_EQ(rows[1], row("p", 1, " "));
  EXPECT_EQ(rows[4998], row("p", 4998, " "));
  EXPECT_EQ(rows[4999], row("p", 5000, " "));
  EXPECT_EQ(rows[11997], row("p", 11998, " "));
  EXPECT_TRUE(dst.Seek(Value::Int(11998)));
  EXPECT_EQ(dst.Recno(), 11998u);
  EXPECT_FALSE(dst.Seek(Value::Int(5000 - 1)));
}

// A value that overflows its field stops an APPEND FROM before it appends anything.
TEST_F(CommandTest, AppendFromIsAllOrNothing) {
  Execute(session_, "CREATE TABLE wide FREE (n N(4))");
  for (int v : {5, 99, 150}) session_.Area("wide").Append({Value::Int(v)});
  Execute(session_, "CREATE TABLE narrow FREE (n N(2))");
  try {
    Execute(session_, "APPEND FROM wide");
    FAIL() << "no overflow";
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), kNumericOverflow);
  }
  EXPECT_EQ(session_.Area("narrow").RecCount(), 0u);
}

// The target is replaced whole: a file that is no table gives way, a table another opener holds
// does not (Error 3, and the held table keeps its rows).
TEST_F(CommandTest, TargetHeldByAnotherOpenerIsRefusedAndJunkIsReplaced) {
  std::ofstream(dir_.path() / "junk.dbf") << "not a table";
  EXPECT_EQ(Execute(session_, "SELECT id FROM big WHERE id < 2 INTO TABLE junk").rows, 2u);
  Execute(session_, "SELECT id FROM big WHERE id < 3 INTO TABLE held");
  session_.CloseArea(session_.Area("held").number());
  Session other;
  other.set_default_dir(dir_.path());
  other.Use("held", {.mode = dbf::OpenMode::kExclusive});
  try {
    Execute(session_, "SELECT id FROM big INTO TABLE held");
    FAIL() << "replaced a table another opener holds";
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), kFileInUse);
  }
  EXPECT_EQ(other.Area("held").RecCount(), 3u);
}

// Command texts are Windows-1252, as every text of the program is, and the file system's names are
// UTF-8: every name a command takes reaches its file through the one conversion of fs::FromText.
TEST_F(CommandTest, AccentedPathsInCommandTextReachTheirFiles) {
  std::filesystem::create_directory(dir_.path() /
                                    "donn\xC3\xA9"
                                    "es velk");
  const std::string in =
      "donn\xE9"
      "es velk/";  // the same directory as command text
  container::Database& db = session_.CreateDatabase(in + "queries");
  EXPECT_TRUE(fs::FileExists(dir_.path() /
                             "donn\xC3\xA9"
                             "es velk" /
                             "queries.dbc"));
  Execute(session_, "SELECT id FROM big WHERE id < 3 INTO TABLE '" + in + "part'");
  Execute(session_, "CREATE TABLE \"" + in + "whole.dbf\" FREE (id N(6))");
  EXPECT_EQ(Execute(session_, "APPEND FROM '" + in + "part.dbf'").rows, 3u);
  EXPECT_EQ(Execute(session_, "SELECT whole.id FROM '" + in + "whole' JOIN '" + in +
                                  "part' ON whole.id = part.id INTO TABLE '" + in +
                                  "res' DATABASE '" + in + "queries'")
                .rows,
            3u);
  const auto reg = db.Find("res");
  ASSERT_TRUE(reg.has_value());
  EXPECT_TRUE(fs::FileExists(reg->path));
  session_.CloseAll();
  EXPECT_EQ(session_.Use(in + "res").RecCount(), 3u);
  // The registration's stored path is Windows-1252 text too: a fresh session finds the table.
  Session fresh;
  fresh.set_default_dir(dir_.path());
  fresh.OpenDatabase(in + "queries");
  EXPECT_EQ(fresh.Use("res").RecCount(), 3u);
}

// [...] quotes a name as it quotes a string, so a path holding both quotes can be named.
TEST_F(CommandTest, BracketsQuoteAPathHoldingBothQuotes) {
  std::filesystem::create_directory(dir_.path() / "it's \"q\"");
  const std::string in = "it's \"q\"/";
  EXPECT_EQ(Execute(session_, "SELECT id FROM big WHERE id < 2 INTO TABLE [" + in + "res]").rows,
            2u);
  EXPECT_EQ(Execute(session_, "SELECT id FROM [" + in + "res.dbf] INTO TABLE [" + in + "b]").rows,
            2u);
  Execute(session_, "CREATE TABLE [" + in + "c] FREE (id N(6))");
  EXPECT_EQ(Execute(session_, "APPEND FROM [" + in + "b]").rows, 2u);
  try {
    Execute(session_, "SELECT id FROM [" + in + "res INTO TABLE x");
    FAIL() << "an unclosed bracket was taken";
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), kSyntaxError);
  }
}

}  // namespace
}  // namespace velk::engine::command
