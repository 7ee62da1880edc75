#include "frame/testing/fixture.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/container/database.h"
#include "engine/dbf/table.h"
#include "engine/session/session.h"
#include "engine/value/cp1252.h"

namespace velk::frame::testing {
namespace {

using engine::Value;
using engine::dbf::FieldSpec;
namespace fs = engine::fs;

FieldSpec C(const char* n, int w) { return {.name = n, .type = 'C', .width = w}; }
FieldSpec N(const char* n, int w, int d = 0) {
  return {.name = n, .type = 'N', .width = w, .decimals = d};
}
FieldSpec L(const char* n) { return {.name = n, .type = 'L'}; }
FieldSpec M(const char* n) { return {.name = n, .type = 'M'}; }

Value T(const std::string& utf8) {
  auto t = engine::Utf8ToCp1252(utf8);
  if (!t) throw std::runtime_error("fixture text not in Windows-1252: " + utf8);
  return Value::Text(*t);
}

// One CSV record (RFC 4180) from `in`, or false at the end.
bool ReadCsvRecord(std::istream& in, std::vector<std::string>& out) {
  out.clear();
  std::string field;
  bool quoted = false, any = false;
  char c;
  while (in.get(c)) {
    any = true;
    if (quoted) {
      if (c == '"') {
        if (in.peek() == '"') {
          field += '"';
          in.get(c);
        } else {
          quoted = false;
        }
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      out.push_back(field);
      field.clear();
    } else if (c == '\n') {
      break;
    } else if (c != '\r') {
      field += c;
    }
  }
  if (!any) return false;
  out.push_back(field);
  return true;
}

void Tag(engine::Session& s, const fs::Path& table, const char* key, const char* tag,
         bool descending = false) {
  engine::WorkArea& a = s.UseFile(table, {.mode = engine::dbf::OpenMode::kExclusive});
  a.IndexOn(key, tag, descending);
  s.Close(a.alias());
}

void Messages(engine::dbf::Table& t) {
  std::ifstream in(std::string(VELK_SOURCE_DIR) + "/catalogue/systemdb/tblmess1.csv",
                   std::ios::binary);
  if (!in) throw std::runtime_error("catalogue messages not found");
  std::vector<std::string> rec;
  ReadCsvRecord(in, rec);  // header
  while (ReadCsvRecord(in, rec)) {
    if (rec.size() < 3) continue;
    t.Append(std::vector<Value>{T(rec[0]), T(rec[1]), T(rec[2])});
  }
}

std::vector<FieldSpec> ThemeFields(const char* name_e, const char* name_f) {
  return {C("ct_code", 5), C("Cpar_tcode", 5), C(name_e, 60),  C(name_f, 60),
          L("lchosen"),    L("LUAnaly01"),     L("LUAnalyl01")};
}

}  // namespace

std::vector<SurveyTable> DefaultSurveyTables() {
  return {{"loadcntl", true}, {"dec31m", true}, {"jobsect", true}, {"person", false}};
}

std::vector<int> Years(int from, int to) {
  std::vector<int> y;
  for (int i = from; i <= to; ++i) y.push_back(i);
  return y;
}

void MakeProgramDir(const fs::Path& dir, const ProgramDirOptions& o) {
  fs::MakeDirs(dir / "queries" / "temp");
  engine::container::Database::Create(dir / "queries" / "queries.dbc");

  // The seven tables of systemdb, registered in their container.
  auto db = engine::container::Database::Create(dir / "systemdb.dbc");
  auto reg = [&](const char* name, std::vector<FieldSpec> fields) {
    return db->CreateTable(name, dir / (std::string(name) + ".dbf"), std::move(fields), {});
  };
  {
    auto t = reg("tblmess1", {C("cmesscode", 6), C("cmesstexte", 254), C("cmesstextf", 254)});
    Messages(*t);
  }
  reg("tblwhere",
      {C("CAndOr", 5), N("nandor", 1), C("cwhereline", 100), N("nnolbrack", 2), N("nnorbrack", 2)});
  reg("tblsctxt", {M("ordertxt_e"), M("ordertxt_f"), M("restricttxt_e"), M("restricttxt_f")});
  reg("tblordby", {C("cname", 10), C("cyear", 4), C("cnameyear", 15), C("cascdesc", 1)});
  {
    auto t = reg("tblsyscf", {C("cdatadir", 254), C("cchosenlang", 1), L("writesas"), L("writetxt"),
                              L("writelbl"), L("writecde"), L("printrpt"), L("lunivariate"),
                              L("zipfiles"), L("keeptab")});
    t->Append(std::vector<Value>{T(o.datadir), T(o.language), Value::Logical(true),
                                 Value::Logical(true), Value::Logical(true), Value::Logical(true),
                                 Value::Logical(true), Value::Logical(true), Value::Logical(false),
                                 Value::Logical(true)});
  }
  reg("tbloper", {C("valuee", 15), C("valuef", 15)});
  reg("tbltrans", {C("property", 80), N("typeofob", 1), N("valueno", 2), L("MULTIVAL"),
                   C("valuee", 120), C("valuef", 120), C("variable", 20)});
  db.reset();

  // The free catalogue tables.
  using engine::dbf::Table;
  Table::Create(dir / "tblyear.dbf",
                std::vector<FieldSpec>{C("cyear", 4), L("lchosen"), L("lvalid")});
  Table::Create(dir / "tblPanel.dbf", std::vector<FieldSpec>{C("cPanel", 20), L("lchosen")});
  {
    auto t =
        Table::Create(dir / "tbltable.dbf",
                      std::vector<FieldSpec>{C("tablename", 8), L("islong"), C("parent", 8),
                                             C("chldkey1", 10), C("parkey1", 10), N("e_num", 3)});
    for (const SurveyTable& s : o.tables) {
      t->Append(std::vector<Value>{T(s.name), Value::Logical(s.islong)});
    }
  }
  {
    auto t = Table::Create(
        dir / "tblanaly.dbf",
        std::vector<FieldSpec>{C("cunitanno", 2), C("cunitanale", 40), C("cunitanalf", 40),
                               C("ctbleanal", 8), L("lcross"), L("llong"), C("csweight", 8),
                               L("groupby"), L("lchosen")});
    t->Append(std::vector<Value>{T("01"), T("Person"), T("Personne"), T("loadcntl")});
    t->Append(std::vector<Value>{T("02"), T("Person-Job"), T("Personne-emploi"), T("jobsect")});
  }
  {
    auto t =
        Table::Create(dir / "tblcdebi.dbf",
                      std::vector<FieldSpec>{C("c_set", 10), C("c_value", 20), C("c_codevale", 250),
                                             C("c_codevalf", 250), L("c_range"), C("c_rsvflg", 1)});
    t->Append(std::vector<Value>{T("sex26"), T("1"), T("1 Male"), T("1 Homme")});
    t->Append(std::vector<Value>{T("sex26"), T("2"), T("2 Female"), T("2 Femme")});
  }
  {
    auto t =
        Table::Create(dir / "tblvarbi.dbf",
                      std::vector<FieldSpec>{C("v_name", 10), C("v_longe", 60), C("v_typee", 10),
                                             C("c_codeset", 10), C("ct_code", 5), L("lchosen"),
                                             L("lorderby"), N("nsqlno", 3), N("nsequence", 3)});
    for (const auto& v : o.variables) {
      t->Append(std::vector<Value>{T(v.name), T(v.name), T("Numeric"),
                                   T(v.name == "sex26" ? "sex26" : ""), T("02100"),
                                   Value::Logical(v.chosen), Value::Logical(v.orderby)});
    }
  }
  Table::Create(dir / "tbltheme.dbf", ThemeFields("ctname_e", "ctname_f"));
  Table::Create(dir / "tblsthem.dbf", ThemeFields("cstname_e", "cstname_f"));
  Table::Create(dir / "tblssthm.dbf", ThemeFields("csstname_e", "csstname_f"));
  {
    auto t = Table::Create(dir / "tblwgt.dbf", std::vector<FieldSpec>{C("weight", 8)});
    t->Append(std::vector<Value>{T("icswt26")});
  }

  engine::Session s;
  s.set_default_dir(dir);
  Tag(s, dir / "tblmess1.dbf", "cmesscode", "cmesscode");
  Tag(s, dir / "tblyear.dbf", "cyear", "cyeara");
  Tag(s, dir / "tblyear.dbf", "cyear", "cyeard", true);
  Tag(s, dir / "tbltable.dbf", "tablename", "tablename");
  Tag(s, dir / "tblcdebi.dbf", "c_set", "c_set");
  Tag(s, dir / "tblvarbi.dbf", "v_name", "v_name");
  for (const char* t : {"tbltheme", "tblsthem", "tblssthm"}) {
    Tag(s, dir / (std::string(t) + ".dbf"), "ct_code", "ct_code");
  }
}

void MakeDataDir(const fs::Path& dir, const DataDirOptions& o) {
  fs::MakeDirs(dir);
  auto dropped = [&](const std::string& name, int year) {
    for (const std::string& d : o.drop) {
      if (d == name || (year != 0 && d == name + "@" + std::to_string(year))) return true;
    }
    return false;
  };
  auto make = [](const fs::Path& p) {
    engine::dbf::Table::Create(p, std::vector<FieldSpec>{C("personid", 8)});
  };
  for (const SurveyTable& t : o.tables) {
    if (!t.islong && !dropped(t.name, 0)) make(dir / (t.name + ".dbf"));
  }
  if (o.year_folders) {
    for (int y : o.years) {
      fs::Path yd = dir / ("YEAR" + std::to_string(y));
      fs::MakeDirs(yd);
      for (const SurveyTable& t : o.tables) {
        if (t.islong && !dropped(t.name, y)) make(yd / (t.name + ".dbf"));
      }
    }
  }
  for (const std::string& f : o.year_files) std::ofstream(dir / f) << "not a year\n";
}

namespace {
// The settings record through a session, which gives the registered long names back.
std::string Setting(const fs::Path& programdir, std::string_view field) {
  engine::Session s;
  s.set_default_dir(programdir);
  engine::WorkArea& cf = s.Use("tblsyscf", {.mode = engine::dbf::OpenMode::kReadOnly});
  cf.GoTop();
  Value v = cf.Get(field);
  std::string t = v.is_text() ? v.text() : "";
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return engine::Cp1252ToUtf8(t);
}
}  // namespace

std::string StoredDataDir(const fs::Path& programdir) { return Setting(programdir, "cdatadir"); }

std::string StoredLanguage(const fs::Path& programdir) {
  return Setting(programdir, "cchosenlang");
}

}  // namespace velk::frame::testing
