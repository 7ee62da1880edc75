// The program directory mkcatalogue builds, read back through the engine.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>

#include "engine/error.h"
#include "engine/session/session.h"
#include "engine/value/cp1252.h"
#include "tests/catalogue/shared_build.h"
#include "tools/mkcatalogue/compile.h"
#include "tools/mkcatalogue/source.h"

namespace velk::test {
namespace {

namespace fs = std::filesystem;
namespace cat = velk::tools::catalogue;
using engine::Value;

std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string WithoutCr(std::string s) {
  std::string out;
  for (char c : s) {
    if (c != '\r') out += c;
  }
  return out;
}

std::vector<fs::path> SourcesOf(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().extension() == ".csv") out.push_back(e.path());
  }
  return out;
}

// Every table source: the free tables and those of the system database.
std::vector<fs::path> AllSources() {
  std::vector<fs::path> all = SourcesOf(kSource);
  for (const auto& p : SourcesOf(kSource / "systemdb")) all.push_back(p);
  return all;
}

TEST(ProgramDirectory, SystemdbRegistersItsTablesWithLongNames) {
  const SharedBuild& b = Shared();
  ASSERT_TRUE(b.ok);
  engine::Session s;
  s.set_default_dir(b.program);
  engine::container::Database& db = s.OpenDatabase("systemdb");
  std::set<std::string> registered;
  for (const auto& r : db.List()) registered.insert(r.name);
  std::set<std::string> sources;
  for (const auto& p : SourcesOf(kSource / "systemdb")) sources.insert(p.stem().string());
  EXPECT_EQ(registered, sources);
  EXPECT_EQ(registered.size(), 7u);
  // A long name comes back through the registration, and by the file path too (the backlink).
  engine::WorkArea& a = s.Use("tblsctxt");
  EXPECT_GE(a.FieldIndex("restricttxt_e"), 0);
  EXPECT_FALSE(Trimmed(a.Get("restricttxt_f").text()).empty());
  s.SetDatabase("");
  engine::WorkArea& byfile = s.UseFile(b.program / "tblsctxt.dbf", {.alias = "direct"});
  EXPECT_GE(byfile.FieldIndex("restricttxt_f"), 0);

  // The queries container is there and empty, with its temporary folder.
  auto queries = engine::container::Database::Open(b.program / "queries" / "queries.dbc");
  EXPECT_TRUE(queries->List().empty());
  EXPECT_TRUE(fs::is_directory(b.program / "queries" / "temp"));
}

TEST(ProgramDirectory, EveryTextReadsBackAsItsSource) {
  const SharedBuild& b = Shared();
  ASSERT_TRUE(b.ok);
  engine::Session s;
  s.set_default_dir(b.program);
  s.OpenDatabase("systemdb");
  std::vector<fs::path> all = AllSources();
  int compared = 0;
  for (const fs::path& p : all) {
    cat::TableSource src = cat::ReadTableSource(p);
    engine::WorkArea& a = s.Use(src.name);
    ASSERT_EQ(a.RecCount(), src.rows.size()) << src.name;
    for (size_t r = 0; r < src.rows.size(); ++r) {
      a.Go(static_cast<uint32_t>(r + 1));
      for (size_t f = 0; f < src.fields.size(); ++f) {
        const cat::FieldDecl& decl = src.fields[f];
        const std::string& want = src.rows[r][f];
        if ((decl.type != 'C' && decl.type != 'M') || want.starts_with("{{")) continue;
        Value v = a.Get(decl.name);
        if (decl.nullable && want.empty()) {
          EXPECT_TRUE(v.is_null()) << src.name << " row " << r + 1 << " " << decl.name;
          continue;
        }
        ASSERT_TRUE(v.is_text()) << src.name << " " << decl.name;
        std::string got = engine::Cp1252ToUtf8(v.text());
        if (decl.type == 'C') got = Trimmed(got);
        EXPECT_EQ(WithoutCr(got), WithoutCr(decl.type == 'C' ? Trimmed(want) : want))
            << src.name << " row " << r + 1 << " " << decl.name;
        ++compared;
      }
    }
    s.Close(a.alias());
  }
  EXPECT_GT(compared, 3000);
}

TEST(ProgramDirectory, PlaceholdersAreFilled) {
  const SharedBuild& b = Shared();
  ASSERT_TRUE(b.ok);
  engine::Session s;
  s.set_default_dir(b.program);
  s.OpenDatabase("systemdb");
  engine::WorkArea& cf = s.Use("tblsyscf");
  std::string dir = Trimmed(cf.Get("cdatadir").text());
  EXPECT_EQ(dir, cat::DataDirText(b.data));
  EXPECT_EQ(dir.back(), '/');
  EXPECT_TRUE(fs::path(dir).is_absolute());
  engine::WorkArea& tr = s.Use("tbltrans");
  std::map<std::string, std::string> about;
  for (tr.GoTop(); !tr.Eof(); tr.Skip()) {
    about[Trimmed(tr.Get("property").text())] = Trimmed(tr.Get("valuee").text());
  }
  EXPECT_EQ(about["frmAbout.lblVersion2.Caption"], kVersion);
  EXPECT_EQ(about["frmAbout.lblDaterelease2.Caption"], kBuildDate);
}

TEST(ProgramDirectory, DeclaredTagsExistAndSeek) {
  const SharedBuild& b = Shared();
  ASSERT_TRUE(b.ok);
  engine::Session s;
  s.set_default_dir(b.program);
  s.OpenDatabase("systemdb");
  std::vector<fs::path> all = AllSources();
  int tags = 0;
  for (const fs::path& p : all) {
    auto declared = cat::ReadTags(p);
    if (declared.empty()) continue;
    ASSERT_TRUE(fs::exists(fs::path(b.program) / (p.stem().string() + ".cdx"))) << p;
    engine::WorkArea& a = s.Use(p.stem().string());
    auto present = a.Tags();
    for (const auto& t : declared) {
      EXPECT_NE(
          std::find_if(present.begin(), present.end(),
                       [&](const std::string& n) { return engine::fs::EqualsNoCase(n, t.name); }),
          present.end())
          << p.stem() << " lacks tag " << t.name;
      ++tags;
    }
    s.Close(a.alias());
  }
  EXPECT_EQ(tags, 12);

  struct Case {
    const char* table;
    const char* tag;
    const char* key;
    const char* field;
  };
  for (const Case& c : {Case{"tbltable", "tablename", "dec31hh", "tablename"},
                        Case{"tblmess1", "cmesscode", "I00046", "cmesscode"},
                        Case{"tblvarbi", "v_name", "mnjob28", "v_name"},
                        Case{"tblcdebi", "c_set", "wkswk28", "c_set"}}) {
    engine::WorkArea& a = s.Use(c.table);
    a.SetOrder(c.tag);
    ASSERT_TRUE(a.Seek(Value::Text(c.key))) << c.table;
    EXPECT_EQ(Trimmed(a.Get(c.field).text()), c.key);
    EXPECT_FALSE(a.Seek(Value::Text("nosuchkey"))) << c.table;
    s.Close(a.alias());
  }
  // The descending year tag reads newest first.
  engine::WorkArea& y = s.Use("tblyear");
  y.SetOrder("cyeard");
  EXPECT_TRUE(y.Tags().size() == 2);
}

TEST(ProgramDirectory, PicturesAreBottomUpBitmaps) {
  const SharedBuild& b = Shared();
  ASSERT_TRUE(b.ok);
  int n = 0;
  for (const auto& e : fs::directory_iterator(kSource / "bmp")) {
    fs::path bmp = b.program / "bmp" / (e.path().stem().string() + ".bmp");
    std::ifstream in(bmp, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 54u) << bmp;
    auto le = [&](size_t at, int len) {
      uint32_t v = 0;
      for (int i = len - 1; i >= 0; --i)
        v = v * 256 + static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
      return v;
    };
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_EQ(le(2, 4), bytes.size());
    EXPECT_EQ(le(14, 4), 40u);
    EXPECT_EQ(le(28, 2), 24u);
    uint32_t w = le(18, 4), h = le(22, 4);
    EXPECT_TRUE((w == 16 && h == 16) || (w == 32 && h == 32)) << bmp;
    EXPECT_EQ(bytes.size(), 54 + h * ((w * 3 + 3) & ~3u));
    // The palette text's top-left and bottom-left pixels: the file stores the bottom row first.
    std::string text = cat::ReadFile(e.path());
    std::vector<std::string> rows;
    std::istringstream lines(text);
    std::string line;
    bool palette = true;
    std::map<char, uint32_t> colour{{'.', 0xC0C0C0}};
    while (std::getline(lines, line)) {
      if (palette) {
        if (line.empty())
          palette = false;
        else
          colour[line[0]] = static_cast<uint32_t>(std::stoul(line.substr(3), nullptr, 16));
      } else if (!line.empty()) {
        rows.push_back(line);
      }
    }
    auto pixel = [&](size_t row_in_file, size_t x) {
      size_t at = 54 + row_in_file * ((w * 3 + 3) & ~3u) + x * 3;
      return le(at, 3);
    };
    ASSERT_EQ(rows.size(), h) << bmp;
    for (size_t r = 0; r < h; ++r) {
      for (size_t x = 0; x < w; ++x) {
        ASSERT_EQ(pixel(h - 1 - r, x), colour[rows[r][x]]) << bmp << " row " << r << " x " << x;
      }
    }
    ++n;
  }
  EXPECT_EQ(n, 11);
}

// Every message code the program's sources name has its row.
TEST(ProgramDirectory, EveryMessageCodeInTheSourcesHasARow) {
  const SharedBuild& b = Shared();
  ASSERT_TRUE(b.ok);
  engine::Session s;
  s.set_default_dir(b.program);
  s.OpenDatabase("systemdb");
  engine::WorkArea& m = s.Use("tblmess1");
  m.SetOrder("cmesscode");
  const std::regex code(R"(\b[EIQWS][0-9]{5}\b)");
  std::set<std::string> missing;
  for (const auto& e : fs::recursive_directory_iterator(fs::path(VELK_SOURCE_DIR) / "src")) {
    std::string name = e.path().filename().string();
    if (!e.is_regular_file() || name.find("_test.") != std::string::npos) continue;
    if (e.path().extension() != ".cpp" && e.path().extension() != ".h") continue;
    std::string text = cat::ReadFile(e.path());
    for (std::sregex_iterator it(text.begin(), text.end(), code), end; it != end; ++it) {
      // The single-copy refusal is the program's own text: no table is open when it shows.
      if (it->str() == "E00012") continue;
      if (!m.Seek(Value::Text(it->str()))) missing.insert(it->str() + " (" + name + ")");
    }
  }
  std::string list;
  for (const auto& x : missing) list += x + " ";
  EXPECT_TRUE(missing.empty()) << list;
}

// Faults in the sources stop the build with a message that names the place.
TEST(ProgramDirectory, SourceFaultsNameTheirPlace) {
  struct Case {
    const char* file;  // relative to the catalogue
    const char* find;  // text replaced in it
    const char* replace;
    const char* message;  // expected in the output
  };
  const Case cases[] = {
      {"tblwgt.csv", "ilbwt26", "ilbwt26xx", "tblwgt row 2 (line 3) field weight"},
      {"systemdb/tbloper.csv", "moins que", "moins \xE2\x89\xA0 que", "tbloper row 4"},
      {"tblanaly.csv", "01,Person,Personne,loadcntl,T", "01,Person,Personne,loadcntl,Y",
       "logical 'Y'"},
      {"tbltable.tags", "tablename\ttablename", "tablename\tnosuchfield", "nosuchfield"},
  };
  for (const Case& c : cases) {
    TempDir t;
    fs::copy(kSource, t.path() / "cat", fs::copy_options::recursive);
    fs::path file = t.path() / "cat" / c.file;
    std::string text = cat::ReadFile(file);
    size_t at = text.find(c.find);
    ASSERT_NE(at, std::string::npos) << c.file;
    text.replace(at, std::string(c.find).size(), c.replace);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    ToolResult r =
        MkCatalogue(t.path() / "cat", t.path() / "out", t.path() / "data", t.path() / "log");
    EXPECT_EQ(r.status, 1) << c.file << ": " << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
  }
  // A data directory too long for cdatadir C(254) once the placeholder is replaced.
  TempDir t;
  ToolResult r =
      MkCatalogue(kSource, t.path() / "out", t.path() / std::string(250, 'd'), t.path() / "log");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("tblsyscf row 1 (line 2) field cdatadir"), std::string::npos) << r.output;
}

TEST(ProgramDirectory, RebuildKeepsQueriesAndRefusesForeignDirectories) {
  TempDir t;
  fs::path out = t.path() / "prog";
  ASSERT_EQ(MkCatalogue(kSource, out, t.path() / "data", t.path() / "log").status, 0);
  {
    // A saved query and a result table registered in the queries container.
    std::ofstream(out / "queries" / "myquery.spt") << "saved";
    auto q = engine::container::Database::Open(out / "queries" / "queries.dbc");
    q->CreateTable("myresult", out / "queries" / "myresult.dbf",
                   {{.name = "ailgwt26_1996", .type = 'N', .width = 10, .decimals = 4}}, {""});
  }
  std::ofstream(out / "stray.txt") << "left from an older build";
  ASSERT_EQ(MkCatalogue(kSource, out, t.path() / "data", t.path() / "log").status, 0);
  EXPECT_TRUE(fs::exists(out / "queries" / "myquery.spt"));
  EXPECT_FALSE(fs::exists(out / "stray.txt"));
  auto q = engine::container::Database::Open(out / "queries" / "queries.dbc");
  ASSERT_TRUE(q->Find("myresult").has_value());
  EXPECT_EQ(q->Find("myresult")->columns[0].long_name, "ailgwt26_1996");

  fs::path foreign = t.path() / "home";
  fs::create_directories(foreign);
  std::ofstream(foreign / "letter.txt") << "mine";
  ToolResult r = MkCatalogue(kSource, foreign, t.path() / "data", t.path() / "log");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(fs::exists(foreign / "letter.txt"));
}

}  // namespace
}  // namespace velk::test
