// The interpreter's benchmark: generator-shaped workloads over synthetic survey tables.
//
//   command_bench generate DIR [PERSONS]   writes the tables (.dbf)
//   command_bench run DIR a|b|c|r          runs one workload, prints "ms rows output_bytes
//                                          peak_rss_kb key_bytes"
//   command_bench tables a|b|c|r           prints the names of the tables a workload reads
//   command_bench sql DIR import|index W   prints the peer's SQL that imports the tables workload W
//                                          reads (from DIR/csv/NAME.csv, bench/command/dbf2csv) or
//                                          makes the indexes on their join keys
//   command_bench sql DIR a|b|c|r          prints the peer's SQL for a workload
//
// (a) a group SELECT: FROM FORCE loadcntl INNER JOIN dec31m, LEFT JOIN five more person tables
//     with year conditions, 25 columns, INTO TABLE;
// (b) the join of four group tables on the unit key;
// (c) a longitudinal fill: CREATE TABLE, APPEND FROM the latest year, then REPLACE ALL through a
//     relation for each of 6 years;
// (r) the shape of a whole person run: FROM FORCE loadcntl INNER JOIN dec31m, LEFT JOIN eight unit
//     tables with year conditions, 26 columns, a restriction, INTO TABLE.
//     bench/command/hand_join.cpp is the same query written by hand.

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/lcg.h"
#include "engine/command/command.h"
#include "engine/error.h"
#include "engine/session/session.h"

namespace {

using velk::engine::Number;
using velk::engine::Session;
using velk::engine::Value;
namespace dbf = velk::engine::dbf;
namespace command = velk::engine::command;

using velk::bench::Lcg;

std::string Id(int i) {
  char b[16];
  std::snprintf(b, sizeof b, "%08d", i);
  return b;
}

// One table written as .dbf.
class Writer {
 public:
  Writer(const std::filesystem::path& dir, const std::string& name,
         std::vector<dbf::FieldSpec> specs)
      : specs_(std::move(specs)), table_(dbf::Table::Create(dir / (name + ".dbf"), specs_)) {
    record_.assign(table_->record_length(), ' ');
  }
  void Row(const std::vector<Value>& v) {
    for (size_t i = 0; i < v.size(); ++i) {
      table_->EncodeField(static_cast<int>(i), v[i], record_.data());
    }
    rows_.push_back(record_);
  }
  ~Writer() {
    // Whole records through the table's own append keep the file exactly as the engine writes it.
    std::vector<Value> vals(specs_.size());
    for (const std::string& r : rows_) {
      for (size_t i = 0; i < specs_.size(); ++i) table_->Get(r, static_cast<int>(i), vals[i]);
      table_->Append(vals);
    }
  }

 private:
  std::vector<dbf::FieldSpec> specs_;
  std::unique_ptr<dbf::Table> table_;
  std::string record_;
  std::vector<std::string> rows_;
};

dbf::FieldSpec C(const std::string& n, int w) { return {.name = n, .type = 'C', .width = w}; }
dbf::FieldSpec N(const std::string& n, int w, int d = 0) {
  return {.name = n, .type = 'N', .width = w, .decimals = d};
}

Value Num(int64_t coef, int scale) { return Value::Num(Number::Exact(coef, scale)); }

void Generate(const std::filesystem::path& dir, int persons) {
  std::filesystem::create_directories(dir);
  Lcg g(0x2545F4914F6CDD1Dull);
  {
    Writer w(dir, "loadcntl", {C("personid", 8), N("year99", 4)});
    for (int i = 1; i <= persons; ++i) w.Row({Value::Text(Id(i)), Value::Int(1996)});
  }
  {
    std::vector<dbf::FieldSpec> s = {C("personid", 8), N("year26", 4),      C("d31hh26", 6),
                                     C("d31fam26", 2), N("icswt26", 10, 4), C("mjine26", 1),
                                     N("dv1", 6),      C("dv2", 4)};
    for (int k = 0; k < 12; ++k) s.push_back(N("dfill" + std::to_string(k), 8, 2));
    Writer w(dir, "dec31m", s);
    for (int i = 1; i <= persons; ++i) {
      std::vector<Value> v = {Value::Text(Id(i)),
                              Value::Int(1996),
                              Value::Text(Id(i / 3).substr(2)),
                              Value::Text(i % 3 == 0 ? "02" : "01"),
                              Num(g.Below(10000000), 4),
                              Value::Text(i % 2 ? "1" : "2"),
                              Value::Int(g.Below(100000)),
                              Value::Text("c" + std::to_string(g.Below(999)))};
      for (int k = 0; k < 12; ++k) v.push_back(Num(g.Below(1000000), 2));
      w.Row(v);
    }
  }
  // Eight person tables, each missing one person in twenty (outer-join nulls), 4 variables read and
  // 16 more that are not; (a) reads the first five.
  for (int t = 1; t <= 8; ++t) {
    const std::string name = "t" + std::to_string(t);
    std::vector<dbf::FieldSpec> s = {C("personid", 8), N("year" + std::to_string(30 + t), 4)};
    for (char c : std::string("abcd")) {
      s.push_back(c % 2 ? N(name + c, 8, 2) : C(name + c, 6));
    }
    for (int k = 0; k < 16; ++k) s.push_back(N(name + "f" + std::to_string(k), 8));
    Writer w(dir, name, s);
    for (int i = 1; i <= persons; ++i) {
      if ((i + t) % 20 == 0) continue;
      std::vector<Value> v = {Value::Text(Id(i)), Value::Int(1996)};
      for (char c : std::string("abcd")) {
        if (c % 2) {
          v.push_back(Num(g.Below(1000000), 2));
        } else {
          v.push_back(Value::Text("x" + std::to_string(g.Below(99999))));
        }
      }
      for (int k = 0; k < 16; ++k) v.push_back(Value::Int(g.Below(10000000)));
      w.Row(v);
    }
  }
  // Four group tables of the person unit: the key, the weight in the first, 7 variables each.
  for (int t = 1; t <= 4; ++t) {
    const std::string name = "X1A5Z9J" + std::to_string(t);
    std::vector<dbf::FieldSpec> s = {N("year", 4), C("personid", 8)};
    if (t == 1) s.push_back(N("aicswt26", 10, 4));
    for (int k = 0; k < 7; ++k)
      s.push_back(N("g" + std::to_string(t) + "v" + std::to_string(k), 8, 1));
    Writer w(dir, name, s);
    for (int i = 1; i <= persons; ++i) {
      std::vector<Value> v = {Value::Int(1996), Value::Text(Id(i))};
      if (t == 1) v.push_back(Num(g.Below(10000000), 4));
      for (int k = 0; k < 7; ++k) v.push_back(Num(g.Below(1000000), 1));
      w.Row(v);
    }
  }
  // Six year tables of the longitudinal fill.
  for (int y = 1996; y <= 2001; ++y) {
    Writer w(dir, "X1A5" + std::to_string(y), {C("personid", 8), N("ailgwt26", 10, 4), N("y", 6)});
    for (int i = 1; i <= persons; ++i) {
      w.Row({Value::Text(Id(i)), Num(g.Below(10000000), 4), Value::Int(g.Below(100000))});
    }
  }
}

// FROM the person table INNER JOIN its year table with the weight and year conditions, LEFT JOIN
// the first `units` unit tables with theirs.
std::string PersonJoins(int units) {
  std::string q =
      " FROM FORCE loadcntl INNER JOIN dec31m ON dec31m.personid = loadcntl.personid and icswt26 "
      "> 0 AND dec31m.year26 = loadcntl.year99 AND loadcntl.year99=1996 AND dec31m.year26 = 1996";
  for (int t = 1; t <= units; ++t) {
    const std::string n = "t" + std::to_string(t), y = n + ".year" + std::to_string(30 + t);
    q += " LEFT JOIN " + n + " ON " + n + ".personid = loadcntl.personid AND " + y +
         " = loadcntl.year99 AND loadcntl.year99=1996 AND " + y + " = 1996";
  }
  return q;
}

std::string QueryA() {
  std::string q =
      "SELECT (d31hh26 + d31fam26) familyid,dec31m.year26 year,icswt26 aicswt26,dv1,dv2";
  for (int t = 1; t <= 5; ++t) {
    for (char c : std::string("abcd")) q += ",t" + std::to_string(t) + c;
  }
  q += PersonJoins(5);
  return q + " INTO TABLE group1 PLAIN NOCONSOLE";
}

std::string QueryB() {
  std::string q = "SELECT X1A5Z9J1.year,X1A5Z9J1.personid,aicswt26";
  for (int t = 1; t <= 4; ++t) {
    for (int k = 0; k < 7; ++k) q += ",g" + std::to_string(t) + "v" + std::to_string(k);
  }
  q += " FROM FORCE X1A5Z9J1 ";
  for (int t = 2; t <= 4; ++t) {
    const std::string n = "X1A5Z9J" + std::to_string(t);
    q += " INNER JOIN " + n + " ON " + n + ".personid=X1A5Z9J1.personid";
  }
  return q + " INTO TABLE joined PLAIN NOCONSOLE";
}

// The shape of a person run: the person table, its year table, eight unit tables outer-joined with
// their year conditions, 26 columns and a restriction.
std::string QueryR() {
  std::string q = "SELECT loadcntl.year99 year,loadcntl.personid,icswt26 aicswt26,dv1,dv2,dfill0";
  for (int t = 1; t <= 8; ++t) {
    for (char c : std::string(t <= 4 ? "abc" : "ab")) q += ",t" + std::to_string(t) + c;
  }
  q += PersonJoins(8);
  return q + " WHERE dv1 >= 10000 INTO TABLE runq PLAIN NOCONSOLE";
}

// The tables each workload reads, the first being the one the others join to.
std::vector<std::string> Tables(const std::string& which) {
  std::vector<std::string> t;
  if (which == "a" || which == "r") {
    t = {"loadcntl", "dec31m"};
    for (int k = 1; k <= (which == "a" ? 5 : 8); ++k) t.push_back("t" + std::to_string(k));
  } else if (which == "b") {
    for (int k = 1; k <= 4; ++k) t.push_back("X1A5Z9J" + std::to_string(k));
  } else if (which == "c") {
    for (int y = 1996; y <= 2001; ++y) t.push_back("X1A5" + std::to_string(y));
  }
  return t;
}

// The settings a competent user gives SQLite for a one-user analysis: no journal, no syncs, a large
// page cache and temporary tables in memory.
void PrintPragmas() {
  std::printf(
      "PRAGMA journal_mode=OFF;\nPRAGMA synchronous=OFF;\nPRAGMA cache_size=-1048576;\n"
      "PRAGMA temp_store=MEMORY;\n");
}

// The peer's SQL: the same tables with the same column types, imported from the CSV files, indexes
// on the join keys, and the same workloads (INTO TABLE as CREATE TABLE ... AS, text + as ||,
// REPLACE ALL through the relation as an UPDATE with a correlated lookup on an index made for it).
int PrintSql(const std::filesystem::path& dir, const std::string& which, const std::string& w) {
  PrintPragmas();
  if (which == "import") {
    for (const std::string& name : Tables(w)) {
      auto t = dbf::Table::Open(dir / (name + ".dbf"), dbf::OpenMode::kReadOnly);
      std::string cols;
      for (const auto& f : t->fields()) {
        cols += (cols.empty() ? "" : ", ") + f.name +
                (f.type == 'C'    ? " TEXT"
                 : f.decimals > 0 ? " REAL"
                                  : " INTEGER");
      }
      std::printf("CREATE TABLE %s (%s);\n.import --csv --skip 1 %s %s\n", name.c_str(),
                  cols.c_str(), (dir / "csv" / (name + ".csv")).c_str(), name.c_str());
    }
    return 0;
  }
  if (which == "index") {
    const std::vector<std::string> t = Tables(w);
    for (size_t k = w == "c" ? 0 : 1; k < t.size(); ++k) {
      std::printf("CREATE INDEX IF NOT EXISTS k_%s ON %s (personid);\n", t[k].c_str(),
                  t[k].c_str());
    }
    return 0;
  }
  if (which == "a" || which == "b" || which == "r") {
    std::string q = which == "a" ? QueryA() : which == "b" ? QueryB() : QueryR();
    const std::string target = which == "a" ? "group1" : which == "b" ? "joined" : "runq";
    q = q.substr(0, q.find(" INTO TABLE"));
    for (size_t p = q.find(" + "); p != std::string::npos; p = q.find(" + "))
      q.replace(p, 3, " || ");
    for (size_t p = q.find("FORCE "); p != std::string::npos; p = q.find("FORCE ")) q.erase(p, 6);
    // Output names without AS.
    std::printf("DROP TABLE IF EXISTS %s;\nCREATE TABLE %s AS %s;\n", target.c_str(),
                target.c_str(), q.c_str());
    return 0;
  }
  std::printf("DROP TABLE IF EXISTS fill;\nCREATE TABLE fill (personid TEXT, ailgwt26 REAL");
  for (int y = 1996; y <= 2001; ++y) std::printf(", y_%d INTEGER DEFAULT 999999", y);
  std::printf(
      ");\nINSERT INTO fill (personid, ailgwt26) SELECT personid, ailgwt26 FROM X1A52001;\n");
  for (int y = 2001; y >= 1996; --y) {
    std::printf("CREATE INDEX IF NOT EXISTS k_X1A5%d ON X1A5%d (personid);\n", y, y);
    std::printf(
        "UPDATE fill SET y_%d = COALESCE((SELECT y FROM X1A5%d WHERE X1A5%d.personid = "
        "fill.personid), 0);\n",
        y, y, y);
  }
  return 0;
}

int Run(const std::filesystem::path& dir, const std::string& which) {
  Session s;
  s.set_default_dir(dir);
  s.set_exact(true);
  auto t0 = std::chrono::steady_clock::now();
  command::Result r;
  uint64_t key_bytes = 0;
  const uint64_t persons = s.Use("loadcntl", {.select = false}).RecCount();
  if (which == "a") {
    r = command::Execute(s, QueryA());
    key_bytes = 6 * persons * (8 + 4);
  } else if (which == "b") {
    r = command::Execute(s, QueryB());
    key_bytes = 3 * persons * 8;
  } else if (which == "r") {
    r = command::Execute(s, QueryR());
    key_bytes = 9 * persons * (8 + 4);
  } else {
    std::filesystem::remove(dir / "fillq.dbc");
    s.CreateDatabase("fillq");
    std::string create = "CREATE TABLE X1A5Z9Y1 (personid C(8), ailgwt26 N(10,4)";
    for (int y = 1996; y <= 2001; ++y) create += ", y_" + std::to_string(y) + " N(6) defa 999999";
    command::Execute(s, create + ")");
    command::Execute(s, "APPEND FROM X1A52001");
    for (int y = 2001; y >= 1996; --y) {
      const std::string year = "X1A5" + std::to_string(y);
      velk::engine::WorkArea& child = s.Use(year, {.select = false});
      child.IndexOn("personid", "KEY", false, {}, false);
      child.SetOrder("KEY");
      s.Area("X1A5Z9Y1").SetRelation("personid", child);
      s.Select("X1A5Z9Y1");
      r = command::Execute(s, "REPLACE ALL y_" + std::to_string(y) + " WITH " + year + ".y");
      s.Area("X1A5Z9Y1").ClearRelations();
    }
    key_bytes = persons * 8;
  }
  auto t1 = std::chrono::steady_clock::now();
  const double ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
  uintmax_t bytes = std::filesystem::file_size(s.Area(r.alias).table().path());
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  std::printf("%.1f %u %ju %ld %ju\n", ms, r.rows, bytes, u.ru_maxrss,
              static_cast<uintmax_t>(key_bytes));
  return 0;
}

}  // namespace

constexpr char kUsage[] =
    "usage: command_bench generate DIR [PERSONS] | run DIR a|b|c|r | tables a|b|c|r\n"
    "       | sql DIR import|index a|b|c|r | sql DIR a|b|c|r\n";

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  try {
    const std::string mode = argv[1];
    if (mode == "generate") {
      Generate(argv[2], argc > 3 ? std::atoi(argv[3]) : 100000);
      return 0;
    }
    if (mode == "run" && argc > 3) return Run(argv[2], argv[3]);
    if (mode == "tables") {
      for (const std::string& t : Tables(argv[2])) std::printf("%s\n", t.c_str());
      return 0;
    }
    if (mode == "sql" && argc > 3) return PrintSql(argv[2], argv[3], argc > 4 ? argv[4] : "");
  } catch (const velk::engine::Error& e) {
    std::fprintf(stderr, "error %d: %s\n", e.code(), e.what());
    return 1;
  }
  std::fputs(kUsage, stderr);
  return 2;
}
