// The output benchmarks' programs, each run as a whole process by bench/output/run.sh.
//
//   output_bench gen TABLE ROWS               writes the result table
//   (bench/output/result_layout.h) output_bench dat TABLE OUT                the text data file
//   through the program's writer output_bench dat-peer TABLE OUT           the same bytes by a
//   plain buffered loop output_bench report PROGDIR TABLE DIR     the statistics report of TABLE
//   into DIR/statq.UST output_bench report-setup PROGDIR TABLE DIR   the same start, without the
//   report
//
// PROGDIR is a program directory (mkcatalogue over the shipped catalogue): the report's process
// starts the window set on it, chooses the result's 25 variables and opens TABLE as the result,
// as a run does before its outputs; report-setup stops there, so that the difference of the two
// is the report's own time.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bench/output/result_layout.h"
#include "bench/support/lcg.h"
#include "definition/install.h"
#include "definition/query_screens.h"
#include "engine/dbf/table.h"
#include "engine/error.h"
#include "frame/program.h"
#include "frame/scripted_screen.h"
#include "frame/window_set.h"
#include "output/statistics_report.h"
#include "output/useroptions.h"

namespace {

using velk::bench::Lcg;
using velk::bench::ResultLayout;
using velk::engine::Number;
using velk::engine::Value;
namespace dbf = velk::engine::dbf;
namespace frame = velk::frame;

int64_t Pow10(int n) {
  int64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

std::string Digits(int64_t v, int width) {
  std::string s = std::to_string(v);
  if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), '0');
  return s;
}

// One value of a column: mostly valid, some reserved codes and not-applicable values, a few
// zeros and (for amounts) negatives; a few coded characters blank, which no code covers.
Value Draw(Lcg& g, const velk::bench::ResultColumn& c, long row) {
  const int64_t roll = g.Below(1000);
  switch (c.kind) {
    case 'k':
      return Value::Text(Digits(row, c.width));
    case 'c':
      if (roll < 5) return Value::Text("");
      if (roll < 45) return Value::Text(c.codes.back());
      return Value::Text(
          c.codes[static_cast<size_t>(g.Below(static_cast<int64_t>(c.codes.size()) - 1))]);
    case 'd':
      if (roll < 50) return Value::Text("99999999");
      return Value::Text(Digits(1990 + g.Below(15), 4) + Digits(1 + g.Below(12), 2) +
                         Digits(1 + g.Below(28), 2));
    case 'w':
      return Value::Num(Number::Exact(50 * 10000 + g.Below(2950 * 10000), 4));
    default:
      break;
  }
  // Numbers, in units of the last decimal.
  const int64_t nines = Pow10(c.width - (c.decimals > 0 ? 1 : 0)) - 1;
  int64_t v;
  if (roll < 60) {
    v = nines;  // the not-applicable value
  } else if (roll < 100 && !c.reserved.empty()) {
    v = c.reserved[static_cast<size_t>(g.Below(static_cast<int64_t>(c.reserved.size())))];
  } else if (roll < 180) {
    v = 0;
  } else if (roll < 190 && c.width >= 6) {
    v = -g.Below(Pow10(c.width - 2));
  } else {
    v = c.low + g.Below(c.high - c.low + 1);
  }
  return Value::Num(Number::Exact(v, c.decimals));
}

int Generate(const char* path, long rows) {
  std::vector<dbf::FieldSpec> specs;
  for (const auto& c : ResultLayout()) {
    // Every column of a SELECT's result can hold null, so the table keeps null flags.
    specs.push_back({.name = c.name,
                     .type = c.type,
                     .width = c.width,
                     .decimals = c.decimals,
                     .nullable = true});
  }
  auto t = dbf::Table::Create(path, specs);
  Lcg g(0x5DEECE66Dull);
  std::vector<Value> row(specs.size());
  for (long r = 1; r <= rows; ++r) {
    for (size_t i = 0; i < specs.size(); ++i) row[i] = Draw(g, ResultLayout()[i], r);
    t->Append(row);
  }
  return 0;
}

// The text data file through the dispatcher's writer, the result open as a run leaves it.
int WriteDat(const char* table, const char* out) {
  frame::ScriptedScreen screen;
  frame::Program p(".", screen);
  p.session.Use(table, {.mode = dbf::OpenMode::kShared, .alias = "result"});
  velk::output::WriteTextData(p, "result", out);
  return 0;
}

// The peer: the records read by the engine, every field's bytes (blanks for a null) copied into a
// 1 MB buffer with a CR LF after each record, the buffer written whenever it fills.
int WriteDatPeer(const char* table, const char* out) {
  auto t = dbf::Table::Open(table, dbf::OpenMode::kShared);
  const std::vector<dbf::Field>& fields = t->fields();
  size_t line = 2;
  for (const dbf::Field& f : fields) line += static_cast<size_t>(f.width);
  std::FILE* file = std::fopen(out, "wb");
  if (file == nullptr) {
    std::perror(out);
    return 1;
  }
  std::vector<char> buffer(1 << 20);
  size_t used = 0;
  for (uint32_t r = 1; r <= t->RecordCount(); ++r) {
    std::string_view rec = t->Record(r);
    if (dbf::Table::IsDeleted(rec)) continue;
    if (used + line > buffer.size()) {
      std::fwrite(buffer.data(), 1, used, file);
      used = 0;
    }
    for (size_t i = 0; i < fields.size(); ++i) {
      const size_t width = static_cast<size_t>(fields[i].width);
      if (t->IsNull(rec, static_cast<int>(i))) {
        std::memset(buffer.data() + used, ' ', width);
      } else {
        std::memcpy(buffer.data() + used, rec.data() + fields[i].offset, width);
      }
      used += width;
    }
    buffer[used++] = '\r';
    buffer[used++] = '\n';
  }
  std::fwrite(buffer.data(), 1, used, file);
  return std::fclose(file) == 0 ? 0 : 1;
}

// Ticks the result's variables in tblvarbi, as the variables screen leaves them.
void Choose(frame::Program& p) {
  velk::engine::WorkArea& v = p.session.Area("tblvarbi");
  const std::string filter = v.filter();
  v.SetFilter("");
  for (v.GoTop(); !v.Eof(); v.Skip()) {
    std::string name = v.Get("v_name").text();
    name.erase(name.find_last_not_of(' ') + 1);
    for (const auto& c : ResultLayout()) {
      if (name == c.name) v.Replace("lchosen", Value::Logical(true));
    }
  }
  v.SetFilter(filter);
}

int Report(const char* progdir, const char* table, const char* dir, bool report) {
  frame::ScriptedScreen screen;
  frame::Program p(progdir, screen);
  p.testenvironment = true;
  if (frame::WindowSetLoad(p) != frame::LoadResult::kLoaded) {
    std::fputs("output_bench: the window set did not load\n", stderr);
    for (const auto& shown : screen.shown()) {
      std::fprintf(stderr, "  %s %s %s\n", shown.code.c_str(), shown.title.c_str(),
                   shown.fatal.message.c_str());
    }
    return 1;
  }
  velk::definition::QueryScreens q(p);
  velk::definition::Install(q);
  frame::WindowSetInit(p);
  Choose(p);
  p.session.Use(table, {.mode = dbf::OpenMode::kShared, .alias = "statq"});
  if (report) {
    std::string querydir = dir;
    if (!querydir.ends_with('/')) querydir += '/';
    velk::output::WriteUnivariateReport(
        p,
        {.query = {.result = "statq", .querydir = querydir, .queryname = "statq", .language = "E"},
         .weight = "icswt26",
         .year = "1999",
         .first = true,
         .last = true,
         .today = "2026/12/29"});
  }
  p.session.Close("statq");
  frame::ReleaseWindowSet(p);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  // The engine takes relative names against the program's directory, not the working directory.
  std::vector<std::string> absolute(argv, argv + argc);
  for (int i = 2; i < argc; ++i) {
    if (!std::string_view(argv[i]).empty() && argv[i][0] != '/' && mode != "gen") {
      absolute[static_cast<size_t>(i)] = std::filesystem::absolute(argv[i]).string();
      argv[i] = absolute[static_cast<size_t>(i)].data();
    }
  }
  try {
    if (mode == "gen" && argc == 4) return Generate(argv[2], std::strtol(argv[3], nullptr, 10));
    if (mode == "dat" && argc == 4) return WriteDat(argv[2], argv[3]);
    if (mode == "dat-peer" && argc == 4) return WriteDatPeer(argv[2], argv[3]);
    if (mode == "report" && argc == 5) return Report(argv[2], argv[3], argv[4], true);
    if (mode == "report-setup" && argc == 5) return Report(argv[2], argv[3], argv[4], false);
  } catch (const velk::engine::Error& e) {
    std::fprintf(stderr, "output_bench: %s (error %d)\n", e.what(), e.code());
    return 1;
  }
  std::fputs(
      "usage: output_bench gen TABLE ROWS | dat TABLE OUT | dat-peer TABLE OUT |\n"
      "       report PROGDIR TABLE DIR | report-setup PROGDIR TABLE DIR\n",
      stderr);
  return 2;
}
