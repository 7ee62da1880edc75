/*
 * Builds the directories a test of the start-up needs and reads back what the program stored
 * there. A program directory is a copy of a catalogue compiled once, whose rows are then replaced
 * through a session; a data directory holds small tables laid out by kind and year. The islong
 * flag ties the two together: it is written to tbltable and also decides whether a table's file
 * goes into the year folders or the root.
 */
#include "frame/testing/fixture.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "engine/dbf/table.h"
#include "engine/session/session.h"
#include "engine/value/cp1252.h"
#include "testing/temp_dir.h"
#include "tools/mkcatalogue/compile.h"

namespace velk::frame::testing {
namespace {

using engine::Value;
namespace fs = engine::fs;

// Text with a character outside Windows-1252 throws here, so a bad fixture fails while it is
// built.
Value T(const std::string& utf8) {
  auto t = engine::Utf8ToCp1252(utf8);
  if (!t) throw std::runtime_error("fixture text not in Windows-1252: " + utf8);
  return Value::Text(*t);
}
Value L(bool on) { return Value::Logical(on); }

// The shipped catalogue compiled once for the test process; every program directory is a copy.
const fs::Path& CompiledCatalogue() {
  // Declared ahead of the path because the initialiser below uses it, and static so that the
  // directory object lasts beyond the first call.
  static test::TempDir dir;
  static const fs::Path program = [] {
    const fs::Path out = dir.path() / "velkdrs";
    tools::catalogue::CompileCatalogue({.source = fs::Path(VELK_SOURCE_DIR) / "catalogue",
                                        .out = out,
                                        .data_dir = {},
                                        .version = "0.0.0",
                                        .build_date = "2000/01/01"});
    return out;
  }();
  return program;
}

// A row of a fixture table: its values by field name; the fields not named stay blank.
using Row = std::vector<std::pair<const char*, Value>>;

// Puts `rows` in place of a compiled table's rows, through the table's own fields and tags, so the
// fixture's data depends on the catalogue's field names only.
void Fill(engine::Session& s, const char* table, const std::vector<Row>& rows) {
  engine::WorkArea& a = s.Use(table, {.mode = engine::dbf::OpenMode::kExclusive, .alias = table});
  // Emptying comes first, so an empty row list leaves the table with no records; this takes the
  // exclusive open above.
  a.Zap();
  for (const Row& row : rows) {
    a.AppendBlank();
    // Replace writes to the current record, which is the blank one just appended.
    for (const auto& [field, value] : row) a.Replace(field, value);
  }
  s.Close(table);
}

}  // namespace

std::vector<SurveyTable> DefaultSurveyTables() {
  return {{"loadcntl", true}, {"dec31m", true}, {"jobsect", true}, {"person", false}};
}

std::vector<int> Years(int from, int to) {
  // Both ends are included: 1996 to 1998 gives three years, and a start after the end gives none.
  std::vector<int> y;
  for (int i = from; i <= to; ++i) y.push_back(i);
  return y;
}

void MakeProgramDir(const fs::Path& dir, const ProgramDirOptions& o) {
  fs::MakeDirs(dir);
  // Without an overwrite option the copy throws on a file that already exists, so the target
  // should be a fresh directory.
  std::filesystem::copy(CompiledCatalogue(), dir, std::filesystem::copy_options::recursive);
  engine::Session s;
  // Has to precede the Fill calls, which open their tables by bare name.
  s.set_default_dir(dir);
  Fill(s, "tblsyscf",
       {{{"cdatadir", T(o.datadir)},
         {"cchosenlang", T(o.language)},
         {"writesas", L(true)},
         {"writetxt", L(true)},
         {"writelbl", L(true)},
         {"writecde", L(true)},
         {"printrpt", L(true)},
         {"lunivariate", L(true)},
         {"zipfiles", L(false)},
         {"keeptab", L(true)}}});
  // Tables the frame's tests fill themselves, or need empty.
  for (const char* t : {"tbltrans", "tbloper", "tblsctxt", "tbltheme", "tblsthem", "tblssthm"}) {
    Fill(s, t, {});
  }
  std::vector<Row> tables;
  for (const SurveyTable& t : o.tables) {
    tables.push_back({{"tablename", T(t.name)}, {"islong", L(t.islong)}});
  }
  Fill(s, "tbltable", tables);
  // Both units name tables from DefaultSurveyTables; these rows stay the same when the options
  // list other tables.
  Fill(s, "tblanaly",
       {{{"cunitanno", T("01")},
         {"cunitanale", T("Person")},
         {"cunitanalf", T("Personne")},
         {"ctbleanal", T("loadcntl")}},
        {{"cunitanno", T("02")},
         {"cunitanale", T("Person-Job")},
         {"cunitanalf", T("Personne-emploi")},
         {"ctbleanal", T("jobsect")}}});
  Fill(s, "tblcdebi",
       {{{"c_set", T("sex26")},
         {"c_value", T("1")},
         {"c_codevale", T("1 Male")},
         {"c_codevalf", T("1 Homme")}},
        {{"c_set", T("sex26")},
         {"c_value", T("2")},
         {"c_codevale", T("2 Female")},
         {"c_codevalf", T("2 Femme")}}});
  std::vector<Row> variables;
  for (const auto& v : o.variables) {
    // The name doubles as the long label, and sex26 alone gets a code set, the one whose two codes
    // were filled in above.
    variables.push_back({{"v_name", T(v.name)},
                         {"v_longe", T(v.name)},
                         {"v_typee", T("Numeric")},
                         {"c_codeset", T(v.name == "sex26" ? "sex26" : "")},
                         {"ct_code", T("02100")},
                         {"lchosen", L(v.chosen)},
                         {"lorderby", L(v.orderby)}});
  }
  Fill(s, "tblvarbi", variables);
  Fill(s, "tblwgt", {{{"weight", T("icswt26")}}});
}

void MakeDataDir(const fs::Path& dir, const DataDirOptions& o) {
  fs::MakeDirs(dir);
  // Year 0 stands for a table outside the year folders. An entry "dec31m" drops that table from
  // each year, "dec31m@1997" from the 1997 folder alone; "person@1997" matches nothing, since
  // person is asked about with year 0.
  auto dropped = [&](const std::string& name, int year) {
    for (const std::string& d : o.drop) {
      if (d == name || (year != 0 && d == name + "@" + std::to_string(year))) return true;
    }
    return false;
  };
  auto make = [](const fs::Path& p) {
    // One character field and no records: the file is a valid table with nothing in it.
    engine::dbf::Table::Create(
        p, std::vector<engine::dbf::FieldSpec>{{.name = "personid", .type = 'C', .width = 8}});
  };
  for (const SurveyTable& t : o.tables) {
    if (!t.islong && !dropped(t.name, 0)) make(dir / (t.name + ".dbf"));
  }
  // With year_folders off, the long tables are not created anywhere.
  if (o.year_folders) {
    for (int y : o.years) {
      fs::Path yd = dir / ("YEAR" + std::to_string(y));
      fs::MakeDirs(yd);
      for (const SurveyTable& t : o.tables) {
        if (t.islong && !dropped(t.name, y)) make(yd / (t.name + ".dbf"));
      }
    }
  }
  // Puts a plain file, not a folder, in the root under each given name.
  for (const std::string& f : o.year_files) std::ofstream(dir / f) << "not a year\n";
}

namespace {
// The settings record through a session, which gives the registered long names back.
std::string Setting(const fs::Path& programdir, std::string_view field) {
  // Opens a session of its own on each call, so the value comes from the table on disk and not
  // from the work area of the program under test.
  engine::Session s;
  s.set_default_dir(programdir);
  engine::WorkArea& cf = s.Use("tblsyscf", {.mode = engine::dbf::OpenMode::kReadOnly});
  cf.GoTop();
  Value v = cf.Get(field);
  std::string t = v.is_text() ? v.text() : "";
  while (!t.empty() && t.back() == ' ') t.pop_back();
  // Reverses the conversion made by T, so a test can compare with the same UTF-8 text it put in
  // the options; padding blanks are already gone.
  return engine::Cp1252ToUtf8(t);
}
}  // namespace

std::string StoredDataDir(const fs::Path& programdir) { return Setting(programdir, "cdatadir"); }

std::string StoredLanguage(const fs::Path& programdir) {
  return Setting(programdir, "cchosenlang");
}

}  // namespace velk::frame::testing
