// The query-run benchmark's helper (bench/runs/run.sh):
//
//   runs_bench query --program DIR --data DIR --unit CODE --weight W --years Y,Y,...
//                    --vars V,V,... [--long] [--where LINE] OUT.SQT
//       defines a query as the query screens leave it and saves it to OUT.SQT through the
//       program's own Save As
//   runs_bench csv TABLE.dbf OUT.csv NAME
//       writes the table's live records as CSV with a header line (texts trimmed, quoted where
//       they hold a comma or a quote; blank numbers and dates left empty; logicals 1 and 0), for
//       the peers' import, and prints the peers' CREATE TABLE NAME with the same column types
//   runs_bench time COMMAND ARG...
//       runs the command with its standard output discarded and prints "wall_ms peak_rss_kb
//       status" (the peak is the child's own); its exit status is the command's

#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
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
      if (a == "--program") program_dir = v;
      else if (a == "--data") data_dir = v;
      else if (a == "--unit") unit = v;
      else if (a == "--weight") weight = v;
      else if (a == "--years") years = Split(v);
      else if (a == "--vars") vars = Split(v);
      else if (a == "--where") where = v;
      else return 2;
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

void CsvText(std::string& line, std::string_view v) {
  while (!v.empty() && (v.back() == ' ' || v.back() == '\0')) v.remove_suffix(1);
  while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
  if (v.find_first_of(",\"\n\r") == std::string_view::npos) {
    line.append(v);
    return;
  }
  line += '"';
  for (char c : v) {
    if (c == '"') line += '"';
    line += c;
  }
  line += '"';
}

int WriteCsv(const std::string& from, const std::string& to, const std::string& name) {
  auto t = dbf::Table::Open(from, dbf::OpenMode::kReadOnly);
  std::vector<const dbf::Field*> fields;
  for (const dbf::Field& f : t->fields()) {
    if (f.type != '0') fields.push_back(&f);
  }
  FILE* out = std::fopen(to.c_str(), "wb");
  if (out == nullptr) return 1;
  std::string line, columns;
  for (const dbf::Field* f : fields) {
    line += (line.empty() ? "" : ",") + f->name;
    const bool text = f->type == 'C' || f->type == 'D' || f->type == 'M';
    columns += (columns.empty() ? "" : ", ") + f->name +
               (text ? " TEXT" : f->decimals > 0 || f->type == 'B' ? " DOUBLE" : " BIGINT");
  }
  std::printf("CREATE TABLE %s (%s);\n", name.c_str(), columns.c_str());
  line += '\n';
  for (uint32_t r = 1; r <= t->RecordCount(); ++r) {
    const std::string_view rec = t->Record(r);
    if (rec[0] == '*') continue;
    for (size_t i = 0; i < fields.size(); ++i) {
      if (i) line += ',';
      const dbf::Field& f = *fields[i];
      const std::string_view bytes = rec.substr(f.offset, f.width);
      if (f.type == 'L') {
        line += (bytes[0] == 'T' || bytes[0] == 't' || bytes[0] == 'Y' || bytes[0] == 'y') ? "1"
                                                                                          : "0";
      } else {
        CsvText(line, bytes);
      }
    }
    line += '\n';
    if (line.size() > (1 << 20)) {
      std::fwrite(line.data(), 1, line.size(), out);
      line.clear();
    }
  }
  std::fwrite(line.data(), 1, line.size(), out);
  return std::fclose(out) == 0 ? 0 : 1;
}

int Time(char** argv) {
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) return 1;
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDOUT_FILENO);
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  rusage u{};
  if (wait4(child, &status, 0, &u) < 0) return 1;
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("%.1f %ld %d\n", ms, u.ru_maxrss, code);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  try {
    if (mode == "query") return SaveQuery(argc, argv);
    if (mode == "csv" && argc == 5) return WriteCsv(argv[2], argv[3], argv[4]);
    if (mode == "time" && argc > 2) return Time(argv);
  } catch (const std::exception& e) {
    std::cerr << "runs_bench: " << e.what() << "\n";
    return 1;
  }
  std::cerr << "usage: runs_bench query ... OUT.SQT | csv TABLE.dbf OUT.csv NAME | time COMMAND ARG...\n";
  return 2;
}
