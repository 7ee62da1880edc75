#include "engine/session/session.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "engine/error.h"
#include "engine/index/cdx_file.h"
#include "engine/index/key.h"
#include "testing/temp_dir.h"

namespace velk::engine {
namespace {

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s.set_default_dir(dir.path());
    s.set_variables([this](std::string_view name, Value& out) {
      for (auto& [k, v] : globals) {
        if (fs::EqualsNoCase(k, name)) {
          out = v;
          return true;
        }
      }
      return false;
    });
    // Sub themes: code, parent theme code, offer flag.
    auto t = dbf::Table::Create(
        dir.path() / "TblSthem.dbf",
        std::vector<dbf::FieldSpec>{{.name = "ct_code", .type = 'C', .width = 5},
                                    {.name = "cpar_tcode", .type = 'C', .width = 5},
                                    {.name = "luanaly01", .type = 'L'},
                                    {.name = "n", .type = 'N', .width = 4}});
    const char* rows[][2] = {{"0101", "01"}, {"0102", "01"}, {"0201", "02"},
                             {"0103", "01"}, {"0202", "02"}, {"01", "0"}};
    int n = 1;
    for (auto& r : rows) {
      t->Append({{Value::Text(r[0]), Value::Text(r[1]), Value::Logical(n != 2), Value::Int(n)}});
      ++n;
    }
    t->SetDeleted(5, true);
  }

  std::vector<int> Walk(WorkArea& a) {
    std::vector<int> out;
    for (a.GoTop(); !a.Eof(); a.Skip())
      out.push_back(static_cast<int>(a.Get("n").number().ToDouble()));
    return out;
  }

  test::TempDir dir;
  Session s;
  std::map<std::string, Value> globals;
};

TEST_F(SessionTest, OpensByNameWithoutRegardToCaseAndManagesAreas) {
  WorkArea& a = s.Use("TBLSTHEM");
  EXPECT_EQ(a.alias(), "TblSthem");
  EXPECT_EQ(a.number(), 1);
  EXPECT_EQ(s.current_number(), 1);
  WorkArea& b = s.Use("tblsthem", {.mode = dbf::OpenMode::kShared, .alias = "again"});
  EXPECT_EQ(b.number(), 2);
  EXPECT_EQ(s.Aliases(), (std::vector<std::string>{"TblSthem", "again"}));
  EXPECT_TRUE(s.IsOpen("AGAIN"));
  s.Select("tblsthem");
  EXPECT_EQ(s.current()->alias(), "TblSthem");
  s.Select(0);
  EXPECT_EQ(s.current_number(), 3);
  EXPECT_EQ(s.current(), nullptr);
  EXPECT_THROW(s.Use("tblsthem", {.alias = "AGAIN"}), Error);  // alias in use elsewhere
  s.CloseAllExcept({"AGAIN"});
  EXPECT_EQ(s.Aliases(), (std::vector<std::string>{"again"}));
  try {
    s.Area("none");
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), kAliasNotFound);
  }
  try {
    s.Use("missing");
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), kFileNotFound);
  }
}

TEST_F(SessionTest, PointerFiltersAndDeletedRows) {
  WorkArea& a = s.Use("tblsthem");
  EXPECT_EQ(a.RecCount(), 6u);
  EXPECT_EQ(Walk(a), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  a.SetHideDeleted(true);
  EXPECT_EQ(Walk(a), (std::vector<int>{1, 2, 3, 4, 6}));
  // A filter naming a global reads the global's value at each access.
  globals["gcthemect_code"] = Value::Text("01");
  a.SetFilter("luanaly01 AND Cpar_tcode = GCThemeCt_code");
  EXPECT_EQ(Walk(a), (std::vector<int>{1, 4}));
  globals["gcthemect_code"] = Value::Text("02");
  EXPECT_EQ(Walk(a), (std::vector<int>{3}));
  EXPECT_EQ(a.filter(), "luanaly01 AND Cpar_tcode = GCThemeCt_code");
  // Skipping off either end.
  a.GoTop();
  a.Skip(-1);
  EXPECT_TRUE(a.Bof());
  EXPECT_EQ(a.Recno(), 3u);
  a.Skip();
  EXPECT_TRUE(a.Eof());
  EXPECT_EQ(a.Recno(), 7u);
  EXPECT_EQ(a.Get("ct_code"), Value::Text("     "));  // fields read blank at end of file
  EXPECT_THROW(a.Skip(), Error);
  // Going to a record by number ignores the filter.
  a.Go(2);
  EXPECT_EQ(a.Get("n"), Value::Int(2));
  EXPECT_THROW(a.Go(9), Error);
  globals["gcthemect_code"] = Value::Text("09");
  a.GoTop();
  EXPECT_TRUE(a.Eof());
  EXPECT_TRUE(a.Bof());
  a.SetFilter("");
  EXPECT_EQ(a.filter(), "");
}

TEST_F(SessionTest, ComparisonModesInFilters) {
  WorkArea& a = s.Use("tblsthem");
  a.SetFilter("ct_code = '01'");
  s.set_exact(false);  // prefix: a text equals one it begins with
  EXPECT_EQ(Walk(a), (std::vector<int>{1, 2, 4, 6}));
  s.set_exact(true);  // whole value, trailing blanks ignored
  EXPECT_EQ(Walk(a), (std::vector<int>{6}));
}

TEST_F(SessionTest, IndexTagsSeekAndFollowWrites) {
  WorkArea& a = s.Use("tblsthem", {.mode = dbf::OpenMode::kExclusive});
  a.IndexOn("ct_code", "ct_code");
  a.IndexOn("n", "ndesc", true);
  EXPECT_EQ(Walk(a), (std::vector<int>{6, 5, 4, 3, 2, 1}));
  a.SetOrder("CT_CODE");
  EXPECT_EQ(Walk(a), (std::vector<int>{6, 1, 2, 4, 3, 5}));
  EXPECT_TRUE(a.Seek(Value::Text("0103")));
  EXPECT_EQ(a.Recno(), 4u);
  EXPECT_TRUE(a.Seek(Value::Text("01   ")));
  EXPECT_EQ(a.Recno(), 6u);
  EXPECT_FALSE(a.Seek(Value::Text("010")));  // whole-value: no prefix match
  EXPECT_TRUE(a.Eof());
  // Writes keep the tags in step.
  a.Seek(Value::Text("0101"));
  a.Replace("ct_code", Value::Text("0300"));
  a.Append({Value::Text("0000"), Value::Text("00"), Value::Logical(true), Value::Int(7)});
  EXPECT_EQ(Walk(a), (std::vector<int>{7, 6, 2, 4, 3, 5, 1}));
  a.SetOrder("");
  EXPECT_EQ(Walk(a), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_THROW(a.SetOrder("nosuch"), Error);
  s.Close("tblsthem");
  // The tags persist in the compound index file and come back at the next open.
  ASSERT_TRUE(fs::FileExists(dir.path() / "tblsthem.cdx"));
  WorkArea& b = s.Use("tblsthem");
  EXPECT_EQ(b.Tags().size(), 2u);
  b.SetOrder("ndesc");
  EXPECT_EQ(Walk(b), (std::vector<int>{7, 6, 5, 4, 3, 2, 1}));
  b.SetOrder("ct_code");
  EXPECT_TRUE(b.Seek(Value::Text("0300")));
  EXPECT_EQ(b.Recno(), 1u);
}

TEST_F(SessionTest, SeparateIndexFilesAndDamagedOnes) {
  {
    WorkArea& a = s.Use("tblsthem", {.mode = dbf::OpenMode::kExclusive});
    a.IndexOn("ct_code", "v_name", false, {}, true, dir.path() / "queryz.cdx");
    a.IndexOn("n", "nsequence", true, {}, true, dir.path() / "QUERYZ");
    s.Close("tblsthem");
  }
  ASSERT_TRUE(fs::FileExists(dir.path() / "queryz.cdx"));
  EXPECT_FALSE(fs::FileExists(dir.path() / "tblsthem.cdx"));  // no structural tags were made
  WorkArea& b = s.Use("tblsthem");
  EXPECT_THROW(b.SetOrder("v_name"), Error);
  b.AttachIndexFile(dir.path() / "QueryZ.CDX");
  b.SetOrder("nsequence");
  EXPECT_EQ(Walk(b), (std::vector<int>{6, 5, 4, 3, 2, 1}));
  b.SetOrder("v_name");
  EXPECT_TRUE(b.Seek(Value::Text("0201")));
  EXPECT_EQ(b.Recno(), 3u);
  s.Close("tblsthem");
  // A structural index file that is damaged leaves the table usable in record order.
  std::ofstream(dir.path() / "tblsthem.cdx", std::ios::binary) << std::string(1024, 'x');
  WorkArea& c = s.Use("tblsthem");
  EXPECT_EQ(Walk(c).size(), 6u);
  try {
    c.SetOrder("ct_code");
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), kTagNotFound);
    EXPECT_NE(std::string(e.what()).find("tblsthem.cdx"), std::string::npos) << e.what();
  }
}

TEST_F(SessionTest, RelationsPositionTheChild) {
  auto vars = dbf::Table::Create(
      dir.path() / "vars.dbf",
      std::vector<dbf::FieldSpec>{{.name = "v_name", .type = 'C', .width = 10},
                                  {.name = "c_codeset", .type = 'C', .width = 5}});
  vars->Append({{Value::Text("age"), Value::Text("0102")}});
  vars->Append({{Value::Text("sex"), Value::Text("0999")}});
  vars.reset();
  WorkArea& child = s.Use("tblsthem");
  child.IndexOn("ct_code", "ct_code", false, {}, false);
  WorkArea& parent = s.Use("vars");
  parent.SetRelation("c_codeset", child);
  parent.GoTop();
  EXPECT_EQ(child.Get("n"), Value::Int(2));
  parent.Skip();
  EXPECT_TRUE(child.Eof());
  EXPECT_EQ(child.Get("cpar_tcode"), Value::Text("     "));
  EXPECT_EQ(parent.Evaluate("tblsthem.n"), Value::Int(0));
  parent.ClearRelation("TBLSTHEM");
  parent.GoTop();
  EXPECT_TRUE(child.Eof());  // no longer follows
  // Locate leaves the pointer on the first match.
  child.SetOrder("");
  EXPECT_TRUE(child.Locate("n > 3 AND luanaly01"));
  EXPECT_EQ(child.Recno(), 4u);
  EXPECT_TRUE(child.Locate("n > 3 AND luanaly01", true));
  EXPECT_EQ(child.Recno(), 5u);
}

// A tag whose keys (or FOR condition) read anything but the record itself would change under the
// tag as the pointer, a relation or a variable moves: such expressions are refused when the tag
// is made and when an index file holding one is read; RECNO() and DELETED() belong to the record.
TEST_F(SessionTest, TagKeysDependOnTheRecordAlone) {
  dbf::Table::Create(dir.path() / "vars.dbf",
                     std::vector<dbf::FieldSpec>{{.name = "c_codeset", .type = 'C', .width = 5}});
  globals["m_pick"] = Value::Text("01");
  WorkArea& child = s.Use("vars");
  child.IndexOn("c_codeset", "c_codeset", false, {}, false);
  WorkArea& a = s.Use("tblsthem", {.mode = dbf::OpenMode::kExclusive});
  a.SetRelation("ct_code", child);
  struct Case {
    const char* key;
    const char* for_cond;
    const char* names;
  } refused[] = {
      {"IIF(EOF('vars'), ct_code, cpar_tcode)", "", "EOF()"},
      {"IIF(FOUND(), ct_code, cpar_tcode)", "", "FOUND()"},
      {"ct_code + vars.c_codeset", "", "another work area"},
      {"ct_code + m_pick", "", "variable m_pick"},
      {"STR(RECCOUNT()) + ct_code", "", "RECCOUNT()"},
      {"STR(RECNO('vars')) + ct_code", "", "RECNO()"},
      {"DTOS(DATE()) + ct_code", "", "DATE()"},
      {"ct_code", "NOT BOF()", "BOF()"},
  };
  for (const Case& c : refused) {
    try {
      a.IndexOn(c.key, "k", false, c.for_cond, false);
      ADD_FAILURE() << c.key << " was accepted";
    } catch (const Error& e) {
      EXPECT_EQ(e.code(), kInvalidArgument);
      const std::string text = *c.for_cond ? c.for_cond : c.key;
      EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.names), std::string::npos) << e.what();
    }
  }
  a.IndexOn("IIF(DELETED(), '1', '0') + STR(RECNO(), 2)", "k", true, "n > 1", false);
  EXPECT_EQ(Walk(a), (std::vector<int>{5, 6, 4, 3, 2}));

  // Read from an index file another program wrote: the tag is there but cannot be set.
  index::Tag tag({"EOFKEY", "IIF(EOF('vars'), ct_code, cpar_tcode)", "", false, false,
                  index::MakeKeySpec(index::KeyType::kCharacter, 5)});
  tag.Build(index::TagBuilder(5));
  const index::Tag* tags[] = {&tag};
  index::WriteCdxFile(dir.path() / "other.cdx", tags);
  a.AttachIndexFile(dir.path() / "other.cdx");
  try {
    a.SetOrder("eofkey");
    FAIL() << "a tag keyed on EOF() was set";
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), kTagNotFound);
    EXPECT_NE(std::string(e.what()).find("EOF('vars')"), std::string::npos) << e.what();
  }
}

// An index file an exclusive opener wrote records the table's state; while the table is the same
// its keys are taken as stored, else (or when the file has no stamp) every tag is rebuilt.
TEST_F(SessionTest, IndexFilesWrittenForTheTableAsItStandsAreNotRebuilt) {
  {
    WorkArea& a = s.Use("tblsthem", {.mode = dbf::OpenMode::kExclusive});
    a.IndexOn("ct_code", "ct_code");
    s.Close("tblsthem");
  }
  const fs::Path cdx = dir.path() / "TblSthem.cdx";
  auto stamp_now = [&] {
    return dbf::Table::Open(dir.path() / "TblSthem.dbf", dbf::OpenMode::kReadOnly)->ChangeStamp();
  };
  EXPECT_EQ(index::CdxReader::Open(cdx).table_stamp(), stamp_now());

  // Keys no record gives, in an order of their own, stamped for the table as it stands.
  auto write_odd_keys = [&](const std::string& stamp) {
    index::Tag tag({"CT_CODE", "ct_code", "", false, false,
                    index::MakeKeySpec(index::KeyType::kCharacter, 5)});
    index::TagBuilder b(5);
    for (uint32_t r = 1; r <= 6; ++r) b.Add(std::string(1, static_cast<char>('9' - r)) + "    ", r);
    tag.Build(std::move(b));
    const index::Tag* tags[] = {&tag};
    index::WriteCdxFile(cdx, tags, stamp);
  };
  write_odd_keys(stamp_now());
  WorkArea& b = s.Use("tblsthem");
  b.SetOrder("ct_code");
  EXPECT_EQ(Walk(b), (std::vector<int>{6, 5, 4, 3, 2, 1}));
  s.Close("tblsthem");

  // Without a stamp, or once the table has changed, the keys come from the records.
  write_odd_keys("");
  WorkArea& c = s.Use("tblsthem");
  c.SetOrder("ct_code");
  EXPECT_EQ(Walk(c), (std::vector<int>{6, 1, 2, 4, 3, 5}));
  s.Close("tblsthem");
  write_odd_keys(stamp_now());
  dbf::Table::Open(dir.path() / "TblSthem.dbf", dbf::OpenMode::kShared)
      ->Append({{Value::Text("0001")}});
  WorkArea& d = s.Use("tblsthem");
  d.SetOrder("ct_code");
  EXPECT_EQ(Walk(d), (std::vector<int>{0, 6, 1, 2, 4, 3, 5}));
  // A shared opener cannot know that nobody else wrote: what it writes is not stamped.
  d.IndexOn("n", "n");
  s.Close("tblsthem");
  EXPECT_EQ(index::CdxReader::Open(cdx).table_stamp(), "");
}

TEST_F(SessionTest, RegisteredTablesShowLongNamesAndTakeDefaults) {
  auto& db = s.CreateDatabase("queries");
  WorkArea& t = s.CreateTable("fill",
                              {{.name = "personid", .type = 'N', .width = 9},
                               {.name = "mnjob28_1999", .type = 'C', .width = 2},
                               {.name = "ailgwt26_1999", .type = 'N', .width = 10, .decimals = 4}},
                              {"", "REPLICATE('9',2)", "0"}, &db);
  EXPECT_EQ(t.columns()[1].name, "mnjob28_1999");
  t.AppendBlank();
  EXPECT_EQ(t.Get("MNJOB28_1999"), Value::Text("99"));
  s.Close("fill");
  s.SetDatabase("");
  // Opened by its file path, the table finds its registration again.
  WorkArea& again = s.Use("fill.dbf");
  EXPECT_EQ(again.columns()[2].name, "ailgwt26_1999");
  EXPECT_EQ(again.Evaluate("mnjob28_1999 + 'x'"), Value::Text("99x"));
  EXPECT_THROW(s.CreateTable("free", {{.name = "a", .type = 'C', .width = 1}}, {"'x'"}), Error);
}

TEST_F(SessionTest, RowsInScopeCopiesAndAppends) {
  WorkArea& a = s.Use("tblsthem", {.mode = dbf::OpenMode::kExclusive});
  a.SetHideDeleted(true);
  a.SetFilter("luanaly01");
  EXPECT_EQ(a.Count(), 4u);  // 2 fails the filter, 5 is deleted
  EXPECT_EQ(a.Count("cpar_tcode = '01'"), 2u);
  EXPECT_EQ(a.Sum("n"), Value::Int(14));
  EXPECT_EQ(a.Min("ct_code"), Value::Text("01   "));
  EXPECT_EQ(a.Max("n"), Value::Int(6));
  EXPECT_TRUE(a.Sum("n", "n > 100").is_null());
  // Lookups leave the pointer where it was.
  a.Go(3);
  EXPECT_EQ(a.Lookup("ct_code = '0103'"), 4u);
  a.IndexOn("ct_code", "ct_code", false, {}, false);
  a.Go(3);
  EXPECT_EQ(a.LookupKey(Value::Text("0101")), 1u);
  EXPECT_EQ(a.LookupKey(Value::Text("0102")), 0u);  // hidden by the filter
  EXPECT_EQ(a.Recno(), 3u);
  // Every record in scope is replaced once, even when the write moves it in the order.
  EXPECT_EQ(a.ReplaceAll({{"ct_code", "'9' + ct_code"}, {"n", "n * 10"}}, "n > 1"), 3u);
  a.SetFilter("");
  std::vector<int> ns;
  a.SetOrder("");
  for (a.GoTop(); !a.Eof(); a.Skip())
    ns.push_back(static_cast<int>(a.Get("n").number().ToDouble()));
  EXPECT_EQ(ns, (std::vector<int>{1, 2, 30, 40, 60}));
  EXPECT_EQ(a.Get("n"), Value::Int(0));
  a.Go(3);
  EXPECT_EQ(a.Get("ct_code"), Value::Text("90201"));

  EXPECT_EQ(a.CopyTo(dir.path() / "part", {"n", "CT_CODE"}, "n >= 30"), 3u);
  WorkArea& part = s.Use("part");
  EXPECT_EQ(part.columns()[0].name, "n");
  EXPECT_EQ(part.RecCount(), 3u);
  EXPECT_EQ(a.CopyToText(dir.path() / "part.txt", "n < 3"), 2u);

  // Appending from a table: fields by name, the rest blank.
  s.Select("tblsthem");
  EXPECT_EQ(a.AppendFrom(dir.path() / "part.dbf"), 3u);
  EXPECT_EQ(a.RecCount(), 9u);
  a.Go(9);
  EXPECT_EQ(a.Get("n"), Value::Int(60));
  EXPECT_EQ(a.Get("cpar_tcode"), Value::Text("     "));
  a.SetOrder("ct_code");
  EXPECT_TRUE(a.Seek(Value::Text("901")));  // the tag took the appended rows
  EXPECT_EQ(a.Recno(), 6u);
  a.Skip();
  EXPECT_EQ(a.Recno(), 9u);
  EXPECT_EQ(a.Get("ct_code"), Value::Text("901  "));

  a.AddFields({{.name = "extra", .type = 'C', .width = 3, .nullable = true}}, {Value::Null()});
  EXPECT_EQ(a.columns().size(), 5u);
  EXPECT_TRUE(a.Get("extra").is_null());
  EXPECT_TRUE(a.Seek(Value::Text("0101")));
  EXPECT_EQ(a.Recno(), 1u);
}

}  // namespace
}  // namespace velk::engine
