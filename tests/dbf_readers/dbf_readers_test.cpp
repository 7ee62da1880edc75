// The engine's tables against two independent dBase implementations: what the engine writes must
// read back the same in python dbfread, and what python dbf writes must read back the same in the
// engine. The scripts run under the system interpreter, where the Debian packages put the modules.

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "engine/dbf/table.h"
#include "engine/error.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace velk::engine::dbf {
namespace {

constexpr const char* kPython = "/usr/bin/python3";

std::string ScriptPath(const char* name) {
  return std::string(VELK_SOURCE_DIR) + "/tests/dbf_readers/" + name;
}

test::RunResult RunPython(std::vector<std::string> args, const fs::Path& dir) {
  args.insert(args.begin(), kPython);
  return test::RunProgram(std::move(args), dir);
}

// Empty when the system interpreter can import the module; else why not.
std::string MissingModule(const std::string& module) {
  static std::map<std::string, std::string> known;
  auto it = known.find(module);
  if (it != known.end()) return it->second;
  std::string why;
  if (access(kPython, X_OK) != 0) {
    why = std::string(kPython) + " is not installed";
  } else {
    test::TempDir t;
    test::RunResult r = RunPython({"-c", "import " + module}, t.path());
    if (r.status != 0) why = std::string(kPython) + " cannot import " + module + ": " + r.err;
  }
  return known[module] = why;
}

#define REQUIRE_MODULE(m)                                                                     \
  do {                                                                                        \
    std::string why_ = MissingModule(m);                                                      \
    if (!why_.empty()) GTEST_SKIP() << why_ << " (install the Debian package python3-" m ")"; \
  } while (0)

// What dbfread_dump.py prints for a table.
std::string DbfreadDump(const fs::Path& table, const fs::Path& dir) {
  test::RunResult r = RunPython({ScriptPath("dbfread_dump.py"), table.string()}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

// Python's ascii() of a str, for the texts these tests use (cp1252 bytes below 0x80, and 0xE9).
std::string PyRepr(const std::string& bytes) {
  std::string s = "'";
  for (char c : bytes) {
    auto u = static_cast<unsigned char>(c);
    if (c == '\r') {
      s += "\\r";
    } else if (c == '\n') {
      s += "\\n";
    } else if (c == '\t') {
      s += "\\t";
    } else if (c == '\\' || c == '\'') {
      ADD_FAILURE() << "PyRepr does not quote " << c;
    } else if (u < 0x20 || u == 0x7F || u == 0xE9) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", u);
      s += buf;
    } else if (u >= 0x80) {
      ADD_FAILURE() << "PyRepr does not map byte " << static_cast<int>(u);
    } else {
      s += c;
    }
  }
  return s + "'";
}

Number Num(const char* t) { return *Number::Parse(t); }

Date Day(const char* t) {
  Date d;
  EXPECT_TRUE(DateFromText(t, d)) << t;
  return d;
}

// ---------------------------------------------------------------------------------------------
// Written by the engine, read by dbfread.

TEST(DbfReaders, PlainTableReadsInDbfread) {
  REQUIRE_MODULE("dbfread");
  test::TempDir t;
  fs::Path p = t.path() / "plain.dbf";
  {
    std::vector<FieldSpec> specs = {{.name = "name", .type = 'C', .width = 10},
                                    {.name = "amount", .type = 'N', .width = 7, .decimals = 2},
                                    {.name = "count", .type = 'N', .width = 5},
                                    {.name = "flag", .type = 'L'},
                                    {.name = "born", .type = 'D'}};
    auto tab = Table::Create(p, specs);
    ASSERT_EQ(tab->version(), 0x03);
    tab->Append({{Value::Text("R\xE9mi"), Value::Num(Num("-12.5")), Value::Int(42),
                  Value::Logical(true), Value::Day(Day("19960229"))}});
    tab->AppendBlank();
    tab->Append({{Value::Text("gone"), Value::Int(1), Value::Int(1)}});
    tab->SetDeleted(3, true);
    tab->Append({{Value::Text("wide text over ten"), Value::Num(Num("-999.99")), Value::Int(99999),
                  Value::Logical(false), Value::Day(Day("20000101"))}});
    tab->Put(4, 1, Value::Num(Num("0.5")));
  }
  EXPECT_EQ(
      DbfreadDump(p, t.path()),
      "version 0x03\n"
      "count 4\n"
      "field name C 10 0 0x00\n"
      "field amount N 7 2 0x00\n"
      "field count N 5 0 0x00\n"
      "field flag L 1 0 0x00\n"
      "field born D 8 0 0x00\n"
      "live name='R\\xe9mi' amount=-12.5 count=42 flag=True born=datetime.date(1996, 2, 29)\n"
      "live name='' amount=None count=None flag=False born=None\n"
      "live name='wide text' amount=0.5 count=99999 flag=False born=datetime.date(2000, 1, 1)\n"
      "deleted name='gone' amount=1.0 count=1 flag=False born=None\n");
}

// dbfread shows the null-flags field as bytes rather than applying it, so the bytes are checked
// directly: one bit per nullable field, by rank among the nullable fields, low bit first.
TEST(DbfReaders, NullFlagsAndEveryWrittenTypeReadInDbfread) {
  REQUIRE_MODULE("dbfread");
  test::TempDir t;
  fs::Path p = t.path() / "nulls.dbf";
  {
    std::vector<FieldSpec> specs = {
        {.name = "id", .type = 'I'},
        {.name = "name", .type = 'C', .width = 8, .nullable = true},  // bit 0
        {.name = "code", .type = 'N', .width = 4},
        {.name = "amount", .type = 'N', .width = 6, .decimals = 2, .nullable = true},  // bit 1
        {.name = "flag", .type = 'L', .nullable = true},                               // bit 2
        {.name = "born", .type = 'D', .nullable = true},                               // bit 3
        {.name = "note", .type = 'M', .nullable = true},                               // bit 4
        {.name = "ratio", .type = 'B', .decimals = 3},
        {.name = "price", .type = 'Y'},
        {.name = "stamp", .type = 'T', .nullable = true},           // bit 5
        {.name = "x1", .type = 'C', .width = 1, .nullable = true},  // bit 6
        {.name = "x2", .type = 'C', .width = 1, .nullable = true},  // bit 7
        {.name = "x3", .type = 'C', .width = 1, .nullable = true},  // bit 8
    };
    auto tab = Table::Create(p, specs);
    ASSERT_EQ(tab->version(), 0x30);
    std::vector<Value> full = {Value::Int(-7),
                               Value::Text("abc"),
                               Value::Int(12),
                               Value::Num(Num("-3.25")),
                               Value::Logical(true),
                               Value::Day(Day("20240229")),
                               Value::Text("memo\r\nline"),
                               Value::Num(Number::Double(0.125)),
                               Value::Num(Num("12.3456")),
                               Value::Stamp(DateTime{Day("20001231").jd, 3723000}),
                               Value::Text("a"),
                               Value::Text("b"),
                               Value::Text("c")};
    tab->Append(full);
    std::vector<Value> nulls = full;
    for (int i = 0; i < static_cast<int>(specs.size()); ++i) {
      if (specs[i].nullable) nulls[i] = Value::Null();
    }
    tab->Append(nulls);
    std::vector<Value> some = full;
    some[1] = Value::Null();
    some[12] = Value::Null();
    tab->Append(some);
    // Writing single fields sets and clears single bits.
    tab->Put(1, 3, Value::Null());
    tab->Put(2, 1, Value::Text("back"));
  }
  const std::string fields =
      "version 0x30\n"
      "count 3\n"
      "field id I 4 0 0x00\n"
      "field name C 8 0 0x02\n"
      "field code N 4 0 0x00\n"
      "field amount N 6 2 0x02\n"
      "field flag L 1 0 0x02\n"
      "field born D 8 0 0x02\n"
      "field note M 4 0 0x02\n"
      "field ratio B 8 3 0x00\n"
      "field price Y 8 0 0x00\n"
      "field stamp T 8 0 0x02\n"
      "field x1 C 1 0 0x02\n"
      "field x2 C 1 0 0x02\n"
      "field x3 C 1 0 0x02\n"
      "field _NullFlags 0 2 0 0x05\n";
  EXPECT_EQ(DbfreadDump(p, t.path()),
            fields +
                "live id=-7 name='abc' code=12 amount=None flag=True "
                "born=datetime.date(2024, 2, 29) note='memo\\r\\nline' ratio=0.125 "
                "price=Decimal('12.3456') stamp=datetime.datetime(2000, 12, 31, 1, 2, 3) x1='a' "
                "x2='b' x3='c' _NullFlags=b'\\x02\\x00'\n"
                "live id=-7 name='back' code=12 amount=None flag=None born=None note=None "
                "ratio=0.125 price=Decimal('12.3456') stamp=None x1='' x2='' x3='' "
                "_NullFlags=b'\\xfe\\x01'\n"
                "live id=-7 name='' code=12 amount=-3.25 flag=True born=datetime.date(2024, 2, 29) "
                "note='memo\\r\\nline' ratio=0.125 price=Decimal('12.3456') "
                "stamp=datetime.datetime(2000, 12, 31, 1, 2, 3) x1='a' x2='b' x3='' "
                "_NullFlags=b'\\x01\\x01'\n");
}

// Memo blocks at several block sizes, values on and across block boundaries, rewritten in place and
// moved, and the whole survives Pack.
class DbfReadersMemo : public ::testing::TestWithParam<uint32_t> {};

TEST_P(DbfReadersMemo, MemoBlocksReadInDbfread) {
  REQUIRE_MODULE("dbfread");
  const uint32_t bs = GetParam();
  test::TempDir t;
  fs::Path p = t.path() / "memo.dbf";
  auto text = [](size_t n) {
    std::string s;
    for (size_t i = 0; s.size() < n; ++i)
      s += i % 40 == 39 ? std::string("\r\n") : std::string(1, static_cast<char>('a' + i % 26));
    s.resize(n);
    return s;
  };
  // Expected memo of each live record by its id; "None" where dbfread sees no memo.
  std::vector<std::pair<int, std::string>> want;
  {
    std::vector<FieldSpec> specs = {{.name = "id", .type = 'N', .width = 3},
                                    {.name = "note", .type = 'M', .nullable = true}};
    CreateOptions options;
    options.memo_block_size = bs;
    auto tab = Table::Create(p, specs, options);
    const std::vector<std::string> memos = {
        "short",
        text(bs - 8),  // exactly one block with its header
        text(bs - 7),  // one byte into the next block
        // The marks that end a memo of version 0x83 are data in these blocks.
        text(3 * bs + 100) + std::string("\x1A\x00\xE9 end", 7),
        "",
    };
    for (size_t i = 0; i < memos.size(); ++i) {
      tab->Append({{Value::Int(static_cast<int64_t>(i + 1)), Value::Text(memos[i])}});
    }
    std::string grown = text(2 * bs + 1);
    tab->Put(1, 1, Value::Text(grown));     // too long for its block: moves
    tab->Put(4, 1, Value::Text("shrunk"));  // fits the old blocks: rewritten in place
    tab->Put(2, 1, Value::Null());
    tab->Put(5, 1, Value::Text("late"));  // a first memo for a record that had none
    tab->SetDeleted(3, true);
    want = {{1, PyRepr(grown)}, {2, "None"}, {4, "'shrunk'"}, {5, "'late'"}};
    std::string expect =
        "version 0x30\ncount 5\nfield id N 3 0 0x00\nfield note M 4 0 0x02\n"
        "field _NullFlags 0 1 0 0x05\n";
    for (const auto& [id, memo] : want) {
      expect += "live id=" + std::to_string(id) + " note=" + memo + " _NullFlags=b'\\x0" +
                (id == 2 ? "1" : "0") + "'\n";
    }
    expect += "deleted id=3 note=" + PyRepr(memos[2]) + " _NullFlags=b'\\x00'\n";
    EXPECT_EQ(DbfreadDump(p, t.path()), expect) << "before Pack";
    tab->Pack();
  }
  std::string expect =
      "version 0x30\ncount 4\nfield id N 3 0 0x00\nfield note M 4 0 0x02\n"
      "field _NullFlags 0 1 0 0x05\n";
  for (const auto& [id, memo] : want) {
    expect += "live id=" + std::to_string(id) + " note=" + memo + " _NullFlags=b'\\x0" +
              (id == 2 ? "1" : "0") + "'\n";
  }
  EXPECT_EQ(DbfreadDump(p, t.path()), expect) << "after Pack";
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, DbfReadersMemo, ::testing::Values(32u, 64u, 512u));

// ---------------------------------------------------------------------------------------------
// Written by python dbf, read by the engine. The contents are those dbf_write.py writes.

std::string LongMemo() {
  std::string s;
  char buf[64];
  for (int i = 0; i < 120; ++i) {
    std::snprintf(buf, sizeof buf, "line %04d of a long memo\r\n", i);
    s += buf;
  }
  return s;
}

class DbfReadersFromPythonDbf : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why = MissingModule("dbf");
    if (!why.empty()) GTEST_SKIP() << why << " (install the Debian package python3-dbf)";
    test::RunResult r = RunPython({ScriptPath("dbf_write.py"), dir_.path().string()}, dir_.path());
    ASSERT_EQ(r.status, 0) << r.err;
  }
  std::unique_ptr<Table> Open(const char* name) {
    return Table::Open(dir_.path() / name, OpenMode::kReadOnly);
  }
  test::TempDir dir_;
};

TEST_F(DbfReadersFromPythonDbf, Version30TableWithMemoAndNulls) {
  auto tab = Open("v30.dbf");
  EXPECT_EQ(tab->version(), 0x30);
  ASSERT_EQ(tab->fields().size(), 9u);  // the null-flags field stays hidden
  for (const Field& f : tab->fields()) EXPECT_TRUE(f.nullable) << f.name;
  ASSERT_EQ(tab->RecordCount(), 5u);
  const int kName = 0, kAmount = 1, kFlag = 2, kBorn = 3, kNote = 4, kCnt = 5, kRatio = 6,
            kStamp = 7, kPrice = 8;
  EXPECT_EQ(tab->FieldIndex("stamp"), kStamp);

  EXPECT_EQ(tab->Get(1, kName), Value::Text("R\xE9mi        "));
  EXPECT_EQ(tab->Get(1, kAmount).number().Format(2), "9.60");
  EXPECT_EQ(tab->Get(1, kFlag), Value::Logical(true));
  EXPECT_EQ(tab->Get(1, kBorn), Value::Day(Day("19960229")));
  EXPECT_EQ(tab->Get(1, kNote), Value::Text("line one\r\nline two"));
  EXPECT_EQ(tab->Get(1, kCnt), Value::Int(-42));
  EXPECT_EQ(tab->Get(1, kRatio), Value::Num(Number::Double(0.125)));
  EXPECT_EQ(tab->Get(1, kStamp), Value::Stamp(DateTime{Day("20001231").jd, 3723000}));
  EXPECT_EQ(tab->Get(1, kPrice), Value::Num(Num("-7.0625")));

  for (int f = 0; f < 9; ++f) {
    EXPECT_TRUE(tab->IsNull(tab->Record(2), f)) << "record 2 field " << f;
    EXPECT_TRUE(tab->Get(2, f).is_null()) << "record 2 field " << f;
    EXPECT_FALSE(tab->IsNull(tab->Record(3), f)) << "record 3 field " << f;
  }
  EXPECT_EQ(tab->Get(3, kNote), Value::Text(""));
  EXPECT_EQ(tab->Get(3, kBorn), Value::Day(Date{}));

  EXPECT_TRUE(Table::IsDeleted(tab->Record(4)));
  EXPECT_EQ(tab->Get(4, kNote), Value::Text(LongMemo()));
  for (uint32_t r : {1u, 2u, 3u, 5u}) EXPECT_FALSE(Table::IsDeleted(tab->Record(r))) << r;

  EXPECT_EQ(tab->Get(5, kName), Value::Text("partial     "));
  EXPECT_TRUE(tab->Get(5, kAmount).is_null());
  EXPECT_TRUE(tab->Get(5, kStamp).is_null());
  EXPECT_EQ(tab->Get(5, kNote), Value::Text("kept"));
  EXPECT_FALSE(tab->Get(5, kCnt).is_null());
}

TEST_F(DbfReadersFromPythonDbf, Version83TableWithMemo) {
  auto tab = Open("v83.dbf");
  EXPECT_EQ(tab->version(), 0x83);
  EXPECT_EQ(tab->memo_path().extension(), ".dbt");
  ASSERT_EQ(tab->RecordCount(), 4u);
  EXPECT_EQ(tab->fields()[4].width, 10);  // pointers as ten digits
  EXPECT_EQ(tab->Get(1, 0), Value::Text("abc       "));
  EXPECT_EQ(tab->Get(1, 1), Value::Num(Num("3.5")));
  EXPECT_EQ(tab->Get(1, 2), Value::Logical(false));
  EXPECT_EQ(tab->Get(1, 3), Value::Day(Day("20010102")));
  EXPECT_EQ(tab->Get(1, 4), Value::Text(LongMemo()));  // several 512-byte blocks
  EXPECT_EQ(tab->Get(2, 1), Value::Num(Num("-1")));
  EXPECT_EQ(tab->Get(2, 3), Value::Day(Date{}));
  EXPECT_EQ(tab->Get(2, 4), Value::Text(""));
  EXPECT_TRUE(Table::IsDeleted(tab->Record(3)));
  EXPECT_EQ(tab->Get(3, 4), Value::Text("short"));
  EXPECT_EQ(tab->Get(4, 1), Value::Num(Num("9999.9")));
  EXPECT_EQ(tab->Get(4, 4), Value::Text(std::string(511, 'x')));  // end mark on a block's last byte
}

TEST_F(DbfReadersFromPythonDbf, VersionF5TableWithMemo) {
  auto tab = Open("vf5.dbf");
  EXPECT_EQ(tab->version(), 0xF5);
  EXPECT_EQ(tab->memo_path().extension(), ".fpt");
  ASSERT_EQ(tab->RecordCount(), 2u);
  EXPECT_EQ(tab->Get(1, 1), Value::Text(LongMemo()));
  EXPECT_EQ(tab->Get(1, 2), Value::Int(17));
  EXPECT_EQ(tab->Get(2, 0), Value::Text("two       "));
  EXPECT_EQ(tab->Get(2, 1), Value::Text("second"));
  EXPECT_EQ(tab->Get(2, 2), Value::Int(-3));
}

}  // namespace
}  // namespace velk::engine::dbf
