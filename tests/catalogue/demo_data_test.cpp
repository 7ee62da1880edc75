// The demo data directory mkdemo writes, checked against the compiled catalogue through the
// engine: files, field layouts, code sets, keys and links, reproducibility and the variants.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "engine/dbf/table.h"
#include "engine/fs/fs.h"
#include "engine/session/session.h"
#include "tests/catalogue/shared_build.h"
#include "tools/mkcatalogue/source.h"

namespace velk::test {
namespace {

namespace fs = std::filesystem;
namespace dbf = engine::dbf;
using engine::Value;

std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A value as comparable text: texts trimmed, numbers with their decimals.
std::string Text(const Value& v, int decimals = 0) {
  if (v.is_text()) return Trimmed(v.text());
  if (v.is_number()) return v.number().Format(decimals);
  if (v.is_logical()) return v.logical() ? "T" : "F";
  return "";
}

using Row = std::map<std::string, std::string>;

std::vector<Row> ReadAll(const fs::path& file) {
  auto t = dbf::Table::Open(file, dbf::OpenMode::kReadOnly);
  std::vector<Row> rows;
  for (uint32_t r = 1; r <= t->RecordCount(); ++r) {
    Row row;
    for (size_t f = 0; f < t->fields().size(); ++f) {
      const dbf::Field& fd = t->fields()[f];
      std::string name = fd.name;
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      row[name] = Text(t->Get(r, static_cast<int>(f)), fd.decimals);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

struct CodeRow {
  std::string value;
  bool range = false;
  bool reserved = false;
};

struct Var {
  std::string name, type, table, codeset;
  int width = 0, decimals = 0;
};

struct SurveyTable {
  std::string name, parent, uniqueid;
  bool islong = false;
  int e_num = 0;
  std::vector<std::string> child{}, parent_keys{};
};

// The compiled catalogue, read independently of the generator's own reader.
struct Catalogue {
  std::vector<Var> vars;
  std::map<std::string, std::vector<CodeRow>> codes;
  std::vector<SurveyTable> tables;
  std::vector<std::string> weights;

  const SurveyTable* Table(const std::string& n) const {
    for (const auto& t : tables) {
      if (t.name == n) return &t;
    }
    return nullptr;
  }
};

const Catalogue& Cat() {
  static const Catalogue c = [] {
    Catalogue k;
    const fs::path p = Shared().program;
    for (const Row& r : ReadAll(p / "tblvarbi.dbf")) {
      const std::string& len = r.at("v_length");
      k.vars.push_back({.name = r.at("v_name"),
                        .type = r.at("v_typee"),
                        .table = r.at("r_entity"),
                        .codeset = r.at("c_codeset"),
                        .width = std::stoi(len),
                        .decimals = len[len.find('.') + 1] - '0'});
    }
    for (const Row& r : ReadAll(p / "tblcdebi.dbf")) {
      k.codes[r.at("c_set")].push_back(
          {r.at("c_value"), r.at("c_range") == "T", r.at("c_rsvflg") == "1"});
    }
    for (const Row& r : ReadAll(p / "tbltable.dbf")) {
      SurveyTable t{.name = r.at("tablename"),
                    .parent = r.at("parent"),
                    .uniqueid = r.at("uniqueid"),
                    .islong = r.at("islong") == "T",
                    .e_num = std::stoi(r.at("e_num"))};
      for (const char* f : {"chldkey1", "chldkey2", "chldkey3"}) {
        if (!r.at(f).empty()) t.child.push_back(r.at(f));
      }
      for (const char* f : {"parkey1", "parkey2", "parkey3"}) {
        if (!r.at(f).empty()) t.parent_keys.push_back(r.at(f));
      }
      k.tables.push_back(t);
    }
    for (const Row& r : ReadAll(p / "tblwgt.dbf")) k.weights.push_back(r.at("weight"));
    return k;
  }();
  return c;
}

fs::path FileOf(const fs::path& data, const SurveyTable& t, int year) {
  return t.islong ? data / ("YEAR" + std::to_string(year)) / (t.name + ".dbf")
                  : data / (t.name + ".dbf");
}

// Every survey table of the data: (table, year or 0, rows).
struct Loaded {
  std::map<std::pair<std::string, int>, std::vector<Row>> rows;
};

const Loaded& Data() {
  static const Loaded l = [] {
    Loaded d;
    for (const auto& t : Cat().tables) {
      if (!t.islong) {
        d.rows[{t.name, 0}] = ReadAll(FileOf(Shared().data, t, 0));
        continue;
      }
      for (int y = kFirstYear; y <= kLastYear; ++y) {
        d.rows[{t.name, y}] = ReadAll(FileOf(Shared().data, t, y));
      }
    }
    return d;
  }();
  return l;
}

TEST(DemoData, EveryTableLiesWhereTheCatalogueSays) {
  const SharedBuild& b = Shared();
  ASSERT_TRUE(b.ok);
  ASSERT_EQ(Cat().tables.size(), 20u);
  std::set<std::string> folders;
  for (const auto& e : fs::directory_iterator(b.data)) {
    if (e.is_directory()) folders.insert(e.path().filename().string());
  }
  EXPECT_EQ(folders.size(), static_cast<size_t>(kLastYear - kFirstYear + 1));
  for (const auto& t : Cat().tables) {
    for (int y = kFirstYear; y <= kLastYear; ++y) {
      EXPECT_EQ(fs::exists(FileOf(b.data, t, y)), true) << t.name << " " << y;
      if (!t.islong) break;
    }
    EXPECT_EQ(fs::exists(b.data / (t.name + ".dbf")), !t.islong) << t.name;
  }
}

TEST(DemoData, FieldsAreTheDictionarysWithItsTypesAndWidths) {
  const SharedBuild& b = Shared();
  ASSERT_TRUE(b.ok);
  std::map<std::string, std::set<std::string>> tables_of;  // field -> tables holding it
  for (const auto& t : Cat().tables) {
    auto table = dbf::Table::Open(FileOf(b.data, t, 1998), dbf::OpenMode::kReadOnly);
    for (const auto& f : table->fields()) tables_of[f.name].insert(t.name);
  }
  for (const Var& v : Cat().vars) {
    if (v.name == "year") {
      EXPECT_TRUE(tables_of.count("year") == 0) << "no table holds the result's year column";
      continue;
    }
    const SurveyTable* t = Cat().Table(v.table);
    ASSERT_NE(t, nullptr) << v.name;
    auto table = dbf::Table::Open(FileOf(b.data, *t, 1998), dbf::OpenMode::kReadOnly);
    int i = table->FieldIndex(v.name);
    ASSERT_GE(i, 0) << v.name << " is not a field of " << v.table;
    const dbf::Field& f = table->fields()[static_cast<size_t>(i)];
    bool number = v.type == "Numeric" || v.type == "Decimal";
    EXPECT_EQ(f.type, number ? 'N' : 'C') << v.name;
    EXPECT_EQ(f.width, v.width) << v.name;
    EXPECT_EQ(f.decimals, v.type == "Decimal" ? v.decimals : 0) << v.name;
    // Only the person and job keys appear in several tables: the generated commands name the
    // other fields without their table.
    if (v.name != "personid" && v.name != "jobid") {
      EXPECT_EQ(tables_of[v.name].size(), 1u) << v.name << " is in several tables";
    }
  }
  for (const std::string& w : Cat().weights) {
    EXPECT_EQ(tables_of[w], std::set<std::string>{"dec31m"}) << w;
  }
}

bool InCodes(const Var& v, const std::vector<CodeRow>& codes, const std::string& value) {
  const bool number = v.type != "Character" && v.type != "Text";
  for (const CodeRow& c : codes) {
    if (!c.range) {
      if (number ? std::stod(c.value) == std::stod(value) : c.value == value) return true;
      continue;
    }
    size_t colon = c.value.find(':');
    double x = std::stod(value);
    if (x >= std::stod(c.value.substr(0, colon)) && x <= std::stod(c.value.substr(colon + 1))) {
      return true;
    }
  }
  return false;
}

TEST(DemoData, CodedValuesAreCodesOfTheirSetAndYearsTheirFolders) {
  const SharedBuild& b = Shared();
  ASSERT_TRUE(b.ok);
  int checked = 0, reserved = 0;
  for (const auto& [key, rows] : Data().rows) {
    const SurveyTable& t = *Cat().Table(key.first);
    const std::string year_field = "year" + std::to_string(t.e_num);
    for (const Row& r : rows) {
      if (t.islong) {
        ASSERT_EQ(r.at(year_field), std::to_string(key.second)) << t.name;
      }
      for (const Var& v : Cat().vars) {
        auto it = r.find(v.name);
        if (it == r.end() || v.codeset.empty()) continue;
        const auto& codes = Cat().codes.at(v.codeset);
        ASSERT_FALSE(it->second.empty()) << t.name << " " << v.name << " is blank";
        ASSERT_TRUE(InCodes(v, codes, it->second))
            << t.name << " " << key.second << " " << v.name << " = '" << it->second << "'";
        for (const CodeRow& c : codes) {
          if (c.reserved && !c.range && c.value == it->second) ++reserved;
        }
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 50000);
  // Reserved codes occur, in small proportion.
  EXPECT_GT(reserved, 0);
  EXPECT_LT(reserved, checked / 10);
}

// The keys of `rows` (the named fields joined) as a set.
std::set<std::string> Keys(const std::vector<Row>& rows, const std::vector<std::string>& fields) {
  std::set<std::string> out;
  for (const Row& r : rows) {
    std::string k;
    for (const auto& f : fields) k += r.at(f) + "|";
    out.insert(k);
  }
  return out;
}

TEST(DemoData, KeysAndLinksHold) {
  const SharedBuild& b = Shared();
  ASSERT_TRUE(b.ok);
  const auto& d = Data().rows;
  std::set<std::string> sampled;  // personids of every year's control table
  for (int y = kFirstYear; y <= kLastYear; ++y) {
    for (const auto& k : Keys(d.at({"loadcntl", y}), {"personid"})) sampled.insert(k);
  }
  EXPECT_EQ(Keys(d.at({"person", 0}), {"personid"}), sampled);
  for (const auto& t : Cat().tables) {
    for (int y = kFirstYear; y <= kLastYear; ++y) {
      const int year = t.islong ? y : 0;
      const auto& rows = d.at({t.name, year});
      // Each row is one unit: its keys and its own identifier are unique.
      std::vector<std::string> id = t.child;
      if (!t.uniqueid.empty()) id.push_back(t.uniqueid);
      EXPECT_EQ(Keys(rows, id).size(), rows.size()) << t.name << " " << year;
      if (!t.parent.empty()) {
        const SurveyTable& p = *Cat().Table(t.parent);
        std::set<std::string> parent =
            p.islong && t.islong ? Keys(d.at({p.name, y}), t.parent_keys) : sampled;
        for (const auto& k : Keys(rows, t.child)) {
          ASSERT_TRUE(parent.count(k)) << t.name << " " << year << " " << k << " not in " << p.name;
        }
      }
      if (!t.islong) break;
    }
  }
  int zero_weights = 0, rows_seen = 0, two_families = 0, two_census = 0;
  for (int y = kFirstYear; y <= kLastYear; ++y) {
    const auto& m = d.at({"dec31m", y});
    std::map<std::string, int> mie_ef, mie_cf, mie_hh;
    std::map<std::string, std::set<std::string>> efs_of_hh, cfs_of_ef;
    for (const Row& r : m) {
      ASSERT_EQ(r.at("famid26"), r.at("d31hh26") + r.at("d31fam26"));
      ASSERT_EQ(r.at("cfid26"), r.at("famid26") + r.at("d31cf26"));
      mie_ef[r.at("famid26")] += r.at("mjine26") == "1";
      mie_cf[r.at("cfid26")] += r.at("mjice26") == "1";
      mie_hh[r.at("d31hh26")] += r.at("mjieh26") == "1";
      efs_of_hh[r.at("d31hh26")].insert(r.at("famid26"));
      cfs_of_ef[r.at("famid26")].insert(r.at("cfid26"));
      for (const std::string& w : Cat().weights) {
        ASSERT_GE(std::stod(r.at(w)), 0.0);
        zero_weights += std::stod(r.at(w)) == 0.0;
      }
      rows_seen += 1;
    }
    for (const auto* mie : {&mie_ef, &mie_cf, &mie_hh}) {
      for (const auto& [unit, n] : *mie) EXPECT_EQ(n, 1) << "major income earners of " << unit;
    }
    for (const auto& [hh, efs] : efs_of_hh) two_families += efs.size() > 1;
    for (const auto& [ef, cfs] : cfs_of_ef) two_census += cfs.size() > 1;
    EXPECT_EQ(Keys(d.at({"dec31fam", y}), {"familyid"}), Keys(m, {"famid26"}));
    EXPECT_EQ(Keys(d.at({"dec31cf", y}), {"cfid"}), Keys(m, {"cfid26"}));
    EXPECT_EQ(Keys(d.at({"dec31hh", y}), {"hhldid"}), Keys(m, {"d31hh26"}));
    // The main job is one of the person's jobs that year, or 96 for none.
    std::set<std::string> jobs = Keys(d.at({"jobsect", y}), {"personid", "jobid"});
    for (const Row& r : d.at({"labrsumm", y})) {
      if (r.at("mnjob28") != "96") {
        EXPECT_TRUE(jobs.count(r.at("personid") + "|" + r.at("mnjob28") + "|")) << r.at("personid");
      }
    }
    // Relatives are members of the same household that year.
    std::map<std::string, std::string> hh_of;
    for (const Row& r : m) hh_of[r.at("personid")] = r.at("d31hh26");
    for (const Row& r : d.at({"dec31rel", y})) {
      ASSERT_TRUE(hh_of.count(r.at("relatvid")));
      EXPECT_EQ(hh_of[r.at("relatvid")], hh_of[r.at("personid")]);
    }
  }
  EXPECT_GT(zero_weights, 0);
  EXPECT_LT(zero_weights, rows_seen * static_cast<int>(Cat().weights.size()) / 2);
  EXPECT_GT(two_families, 0);
  EXPECT_GT(two_census, 0);
  // Longitudinal persons belong to a panel; the others carry "00" or their household's panel.
  for (const Row& r : d.at({"person", 0})) {
    if (r.at("wave21") == "0") {
      EXPECT_NE(r.at("panel21"), "00") << r.at("personid");
    }
  }
}

std::map<std::string, std::string> Files(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (e.is_regular_file()) {
      out[fs::relative(e.path(), dir).string()] = tools::catalogue::ReadFile(e.path());
    }
  }
  return out;
}

TEST(DemoData, SameSeedSameBytes) {
  const SharedBuild& b = Shared();
  ASSERT_TRUE(b.ok);
  TempDir t;
  ASSERT_EQ(MkDemo(b.program, t.path() / "again", {}, t.path() / "log").status, 0);
  EXPECT_TRUE(Files(b.data) == Files(t.path() / "again"));
  // From the catalogue sources the same data come out as from the program directory.
  ASSERT_EQ(MkDemo(kSource, t.path() / "sources", {}, t.path() / "log").status, 0);
  EXPECT_TRUE(Files(b.data) == Files(t.path() / "sources"));
  ASSERT_EQ(MkDemo(b.program, t.path() / "other", {"--seed", "2"}, t.path() / "log").status, 0);
  EXPECT_FALSE(Files(b.data) == Files(t.path() / "other"));
}

TEST(DemoData, VariantsBreakWhatTheySay) {
  const SharedBuild& b = Shared();
  ASSERT_TRUE(b.ok);
  const auto full = Files(b.data);
  struct Case {
    std::vector<std::string> options;
    std::set<std::string> missing;  // files of the full directory that must be absent
  };
  const Case cases[] = {
      {{"--drop", "loadcntl@1996"}, {"YEAR1996/loadcntl.dbf"}},
      {{"--drop", "person"}, {"person.dbf"}},
      {{"--incomplete-year", "1999"}, {"YEAR1999/educatn.dbf"}},
      {{"--drop", "jobsect@1990", "--drop", "dec31m@2004"},
       {"YEAR1990/jobsect.dbf", "YEAR2004/dec31m.dbf"}},
  };
  for (const Case& c : cases) {
    TempDir t;
    // Written over a complete directory: the dropped files of the earlier run must go too.
    fs::copy(b.data, t.path() / "d", fs::copy_options::recursive);
    ASSERT_EQ(MkDemo(b.program, t.path() / "d", c.options, t.path() / "log").status, 0)
        << c.options[0];
    auto got = Files(t.path() / "d");
    for (const auto& [name, bytes] : full) {
      if (c.missing.count(name)) {
        EXPECT_EQ(got.count(name), 0u) << name;
      } else {
        EXPECT_TRUE(got.count(name) && got[name] == bytes) << name << " changed";
      }
    }
    EXPECT_EQ(got.size() + c.missing.size(), full.size());
  }
  TempDir t;
  ASSERT_EQ(MkDemo(b.program, t.path() / "d", {"--no-year-folders"}, t.path() / "log").status, 0);
  auto got = Files(t.path() / "d");
  EXPECT_EQ(got.size(), 3u);
  for (const auto& [name, bytes] : got) EXPECT_EQ(full.at(name), bytes) << name;

  for (const auto& bad : std::vector<std::vector<std::string>>{{"--drop", "nosuch"},
                                                               {"--drop", "person@1996"},
                                                               {"--incomplete-year", "1980"},
                                                               {"--last-year", "2010"}}) {
    ToolResult r = MkDemo(b.program, t.path() / "bad", bad, t.path() / "log");
    EXPECT_EQ(r.status, 1) << bad[0] << " " << bad[1] << ": " << r.output;
  }
}

}  // namespace
}  // namespace velk::test
