// The query-run benchmark's helper (bench/runs/run.sh):
//
//   runs_bench query --program DIR --data DIR --unit CODE --weight W --years Y,Y,...
//                    --vars V,V,... [--long] [--where LINE] OUT.SQT
//       defines a query as the query screens leave it and saves it to OUT.SQT through the
//       program's own Save As
//   runs_bench schema TABLE.dbf NAME
//       prints the peers' CREATE TABLE NAME with the table's fields and their types, for the CSV
//       files bench/command/dbf2csv writes

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "definition/commands.h"
#include "definition/install.h"
#include "definition/query_screens.h"
#include "engine/dbf/table.h"
#include "engine/error.h"
#include "engine/session/session.h"
#include "frame/enabling.h"
#include "frame/install.h"
#include "frame/program.h"
#include "frame/rows.h"
#include "frame/screen.h"
#include "frame/startup.h"
#include "frame/text.h"
#include "frame/window_set.h"
#include "queryfiles/install.h"
#include "queryfiles/save_commands.h"
#include "tools/runquery/shell_screen.h"

namespace {

using namespace velk;
namespace dbf = engine::dbf;

std::vector<std::string> Split(const std::string& list) {
  std::vector<std::string> out;
  std::stringstream in(list);
  for (std::string item; std::getline(in, item, ',');) {
    if (!item.empty()) out.push_back(item);
  }
  return out;
}

// Ticks the rows of `alias` whose `field` is one of `values` (every row, whatever the screen's
// filter); false when one of them is not there.
bool Tick(engine::WorkArea& a, const char* field, const std::vector<std::string>& values) {
  const std::string filter = a.filter();
  a.SetFilter("");
  size_t found = 0;
  for (a.GoTop(); !a.Eof(); a.Skip()) {
    const std::string v = frame::RTrim(frame::TextOf(a, field));
    for (const std::string& want : values) {
      if (v == want) {
        a.Replace("lchosen", engine::Value::Logical(true));
        ++found;
      }
    }
  }
  a.SetFilter(filter);
  return found == values.size();
}

int SaveQuery(int argc, char** argv) {
  std::string program_dir, data_dir, unit, weight, where, out;
  std::vector<std::string> years, vars;
  bool longitudinal = false;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--long") {
      longitudinal = true;
    } else if (a.starts_with("--") && i + 1 < argc) {
      const std::string v = argv[++i];
      if (a == "--program")
        program_dir = v;
      else if (a == "--data")
        data_dir = v;
      else if (a == "--unit")
        unit = v;
      else if (a == "--weight")
        weight = v;
      else if (a == "--years")
        years = Split(v);
      else if (a == "--vars")
        vars = Split(v);
      else if (a == "--where")
        where = v;
      else
        return 2;
    } else if (out.empty()) {
      out = a;
    } else {
      return 2;
    }
  }
  if (program_dir.empty() || data_dir.empty() || unit.empty() || weight.empty() || out.empty() ||
      years.empty() || vars.empty()) {
    return 2;
  }
  const std::filesystem::path programdir = std::filesystem::absolute(program_dir);
  const std::optional<std::string> data_text = frame::PathText(std::filesystem::absolute(data_dir));
  const std::optional<std::string> out_text = frame::PathText(std::filesystem::absolute(out));
  if (!data_text || !out_text) return 2;
  {
    engine::Session s;
    s.set_default_dir(programdir);
    engine::WorkArea& cf = s.Use("tblsyscf");
    cf.GoTop();
    cf.Replace("cdatadir", engine::Value::Text(frame::WithSeparator(*data_text)));
  }

  tools::ShellScreen screen(*out_text, std::cerr);
  frame::Program p(programdir, screen);
  definition::QueryScreens q(p);
  if (frame::startup(p) != frame::StartupResult::kOpenWindowSet) return 1;
  frame::Install(p);
  tools::TakeMenuPrompts(p);
  if (frame::WindowSetLoad(p) != frame::LoadResult::kLoaded) return 1;
  definition::Install(q);
  queryfiles::Install(q);
  frame::WindowSetInit(p);

  frame::Globals& g = p.g;
  g.gllongitudinal = longitudinal;
  g.gcPanel = "0";
  g.gcWeight = weight;
  engine::Session& s = p.session;
  engine::WorkArea& units = s.Area("tblanaly");
  units.SetFilter("");
  bool unit_found = false;
  uint32_t unit_row = 0;
  for (units.GoTop(); !units.Eof(); units.Skip()) {
    const bool is = frame::TextOf(units, "cunitanno") == unit;
    units.Replace("lchosen", engine::Value::Logical(is));
    if (is) unit_row = units.Recno(), unit_found = true;
  }
  if (unit_found) units.Go(unit_row);
  if (!unit_found || !Tick(s.Area("tblvarbi"), "v_name", vars) ||
      !Tick(s.Area("tblyear"), "cyear", years)) {
    std::cerr << "runs_bench: a unit, variable or year is not in the catalogue\n";
    frame::ReleaseWindowSet(p);
    return 1;
  }
  if (!where.empty()) {
    engine::WorkArea& w = s.Area("tblwhere");
    w.AppendBlank();
    w.Replace("cwhereline", engine::Value::Text(where));
    w.Replace("nandor", engine::Value::Int(1));
  }
  definition::Changed(p, true);
  frame::variableschosen(p);
  queryfiles::cmdsaveasquery_Click(p);
  frame::ReleaseWindowSet(p);
  return screen.codes == std::vector<std::string>{"I00001"} ? 0 : 1;
}

int PrintSchema(const std::string& table, const std::string& name) {
  auto t = dbf::Table::Open(table, dbf::OpenMode::kReadOnly);
  std::string columns;
  for (const dbf::Field& f : t->fields()) {
    if (f.type == '0') continue;  // the hidden null flags
    const bool number = f.type == 'N' || f.type == 'F' || f.type == 'B' || f.type == 'I';
    columns += (columns.empty() ? "" : ", ") + f.name +
               (!number                           ? " TEXT"
                : f.decimals > 0 || f.type == 'B' ? " DOUBLE"
                                                  : " BIGINT");
  }
  std::printf("CREATE TABLE %s (%s);\n", name.c_str(), columns.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  try {
    if (mode == "query") return SaveQuery(argc, argv);
    if (mode == "schema" && argc == 4) return PrintSchema(argv[2], argv[3]);
  } catch (const std::exception& e) {
    std::cerr << "runs_bench: " << e.what() << "\n";
    return 1;
  }
  std::cerr << "usage: runs_bench query ... OUT.SQT | schema TABLE.dbf NAME\n";
  return 2;
}
