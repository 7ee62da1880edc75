// The interpreter against SQLite: random small tables and random queries of the shapes the engine
// takes (joins, WHERE, GROUP BY with aggregates, DISTINCT, UNION and UNION ALL, ORDER BY), run by
// the interpreter and by the sqlite3 shell, compared by the engine's documented rules:
//   - rows as a multiset; with ORDER BY also the sequence of the sort keys (ties are unordered);
//   - texts without trailing blanks (fixed-width fields pad them); a blank text is not a null;
//   - numbers by value, to four decimals (SQLite sums decimals in binary);
//   - nulls sort first ascending, last descending, as in SQLite.
// The seed is fixed and the count bounded; VELK_DIFF_SEED and VELK_DIFF_DATASETS change them for a
// longer hunt by hand.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/command/command.h"
#include "engine/error.h"
#include "testing/temp_dir.h"

namespace velk::engine {
namespace {

// Drives one random generator through every dataset and query, runs each query in the interpreter
// at once, and appends the same tables and query to one growing sqlite3 script. The script runs a
// single time after the last dataset, and numbered marker lines in its output tie each block of
// rows back to the run with that index. Both sides' values go through the same canonical text
// form, so rows compare as plain strings. All choices come from the one generator in sequence, so
// an added or removed draw changes the queries that follow it under the same seed.
constexpr int kQueriesPerDataset = 16;

// An unset or empty variable gives the fallback; text that does not start with a number parses as
// 0, not as the fallback.
uint64_t EnvOr(const char* name, uint64_t fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? std::strtoull(v, nullptr, 10) : fallback;
}

class Gen {
 public:
  explicit Gen(uint64_t seed) : rng_(seed) {}
  // Both ends are included: Int(0, 4) takes the remainder by 5 and gives 0 to 4. `hi` must not be
  // below `lo`. The raw engine output is used because the standard fixes it for a given seed,
  // which it does not do for the library's distributions.
  int Int(int lo, int hi) {
    return lo + static_cast<int>(rng_() % static_cast<uint64_t>(hi - lo + 1));
  }
  bool Chance(int percent) { return Int(1, 100) <= percent; }
  // `v` must not be empty, or Int would take a remainder by zero. The result refers into `v`, so a
  // caller passing a temporary list has to copy the element within the same statement.
  template <typename T>
  const T& Pick(const std::vector<T>& v) {
    return v[static_cast<size_t>(Int(0, static_cast<int>(v.size()) - 1))];
  }

 private:
  std::mt19937_64 rng_;
};

struct Query {
  std::string sql;     // without INTO
  // Zero means the order of the rows is not compared at all.
  int order_keys = 0;  // leading output columns that ORDER BY sorts on
  bool descending = false;
};

// Two tables: t1(k N(2), a N(5,1), s C(3)) and t2(k N(2), b N(3), s C(3)), every field nullable.
struct Dataset {
  // Each row holds three literals in field order. The same strings feed the INSERT statements and
  // the engine's values, so both sides start from equal data.
  std::vector<std::vector<std::string>> t1, t2;  // SQL literals: NULL, numbers, 'text'
};

// The ranges fit the field widths: the longest 'a' value, such as -30.9, takes all five places of
// N(5,1), and 'b' stays within three. Keys come from only five values, so that joins find matches
// and groups gather several rows.
std::string Lit(Gen& g, char kind) {
  if (g.Chance(15)) return "NULL";
  switch (kind) {
    case 'k':
      return std::to_string(g.Int(0, 4));
    case 'a':
      return std::to_string(g.Int(-30, 30)) + "." + std::to_string(g.Int(0, 9));
    case 'b':
      return std::to_string(g.Int(-20, 99));
    default:
      return "'" + g.Pick<std::string>({"", "a", "b", "ab", "B", "ba"}) + "'";
  }
}

Dataset MakeDataset(Gen& g) {
  Dataset d;
  // The count is drawn once, when the loop starts; 0 is possible, so empty tables are tested too.
  for (int r = g.Int(0, 8); r > 0; --r) d.t1.push_back({Lit(g, 'k'), Lit(g, 'a'), Lit(g, 's')});
  for (int r = g.Int(0, 8); r > 0; --r) d.t2.push_back({Lit(g, 'k'), Lit(g, 'b'), Lit(g, 's')});
  return d;
}

// Nesting stops at depth 2, so a condition has at most four comparisons. Compounds are
// parenthesised, which makes a leading NOT cover the whole of one and leaves no doubt about how
// AND and OR bind. `joined` must match the FROM clause, since it lets t2's columns in.
std::string Condition(Gen& g, bool joined, int depth = 0) {
  if (depth < 2 && g.Chance(35)) {
    std::string op = g.Chance(50) ? " AND " : " OR ";
    std::string c =
        "(" + Condition(g, joined, depth + 1) + op + Condition(g, joined, depth + 1) + ")";
    return g.Chance(15) ? "NOT " + c : c;
  }
  const std::vector<std::string> cmp{"=", "<>", "<", "<=", ">", ">="};
  // Every candidate is built, and uses up its draws, although only one is returned.
  std::vector<std::string> atoms{
      "t1.k " + g.Pick(cmp) + " " + std::to_string(g.Int(0, 4)),
      "t1.a " + g.Pick(cmp) + " " + std::to_string(g.Int(-10, 10)),
      "t1.s " + g.Pick(cmp) + " '" + g.Pick<std::string>({"a", "ab", "b"}) + "'"};
  if (joined) {
    atoms.push_back("t2.b " + g.Pick(cmp) + " " + std::to_string(g.Int(-20, 99)));
    atoms.push_back("t2.s " + g.Pick(cmp) + " t1.s");
  }
  return g.Pick(atoms);
}

// Sets `joined`, which Condition and ColumnChoices depend on, so it has to run before either of
// them.
std::string From(Gen& g, bool& joined) {
  joined = g.Chance(60);
  if (!joined) return "t1";
  std::string on = "t2.k = t1.k";
  // An extra test in ON differs from one in WHERE: under a LEFT JOIN, a t1 row whose matches all
  // fail it still appears, with nulls for t2.
  if (g.Chance(30)) on += " AND t2.b > " + std::to_string(g.Int(-20, 60));
  return std::string("t1 ") + (g.Chance(50) ? "INNER" : "LEFT") + " JOIN t2 ON " + on;
}

// Numeric, text and numeric-expression columns a member may select.
std::vector<std::string> ColumnChoices(bool joined, char kind) {
  if (kind == 'n') {
    std::vector<std::string> v{"t1.k", "t1.a", "t1.k + t1.a", "t1.k * 2"};
    if (joined) v.insert(v.end(), {"t2.b", "t2.k", "t2.b - t1.k"});
    return v;
  }
  std::vector<std::string> v{"t1.s"};
  if (joined) v.push_back("t2.s");
  return v;
}

Query MakeQuery(Gen& g) {
  Query q;
  const int shape = g.Int(0, 3);
  bool joined = false;
  if (shape == 0 || shape == 1) {
    // Columns, DISTINCT or not.
    std::string from = From(g, joined);
    // The same column may be picked twice; the aliases c1, c2, c3 keep the output names distinct.
    const int n = g.Int(1, 3);
    std::string cols;
    for (int c = 1; c <= n; ++c) {
      const char kind = g.Chance(60) ? 'n' : 't';
      cols +=
          (c > 1 ? ", " : "") + g.Pick(ColumnChoices(joined, kind)) + " AS c" + std::to_string(c);
    }
    q.sql = std::string("SELECT ") + (shape == 1 ? "DISTINCT " : "") + cols + " FROM " + from;
    if (g.Chance(60)) q.sql += " WHERE " + Condition(g, joined);
  } else if (shape == 2) {
    // Aggregates, grouped or not.
    std::string from = From(g, joined);
    const bool grouped = g.Chance(70);
    const std::string key = g.Pick<std::string>({"t1.k", "t1.s"});
    const std::string num = g.Pick(ColumnChoices(joined, 'n'));
    const std::string any = g.Pick(ColumnChoices(joined, g.Chance(50) ? 'n' : 't'));
    // Without GROUP BY the key is left out of the select list, and the aggregates yield one row
    // even when no input row qualifies.
    q.sql = "SELECT " + std::string(grouped ? key + " AS g, " : "") + "COUNT(*) AS n, SUM(" + num +
            ") AS sx, MIN(" + any + ") AS mn, MAX(" + any + ") AS mx FROM " + from;
    if (g.Chance(50)) q.sql += " WHERE " + Condition(g, joined);
    if (grouped) q.sql += " GROUP BY " + key;
  } else {
    // A union of two or three members of one number and one text column.
    const int members = g.Int(2, 3);
    for (int m = 0; m < members; ++m) {
      if (m > 0) q.sql += g.Chance(50) ? " UNION ALL " : " UNION ";
      const bool second = g.Chance(40);
      q.sql += std::string("SELECT ") + (g.Chance(25) ? "DISTINCT " : "");
      if (second) {
        q.sql += "t2.k AS c1, t2.s AS c2 FROM t2";
        if (g.Chance(50)) q.sql += " WHERE t2.b > " + std::to_string(g.Int(-20, 60));
      } else {
        q.sql += "t1.k AS c1, t1.s AS c2 FROM t1";
        // This member reads t1 alone, whatever the others read, so its condition must not name t2.
        if (g.Chance(50)) q.sql += " WHERE " + Condition(g, false);
      }
    }
  }
  // In a union the clause follows the last member and sorts the combined result. Aggregate queries
  // go without it and are compared as multisets only.
  if (shape != 2 && g.Chance(40)) {
    q.order_keys = 1;
    q.descending = g.Chance(50);
    q.sql += std::string(" ORDER BY 1") + (q.descending ? " DESC" : "");
  }
  return q;
}

// A value as the comparison sees it.
std::string Canon(std::string text, bool is_null, bool is_number) {
  if (is_null) return "NULL";
  if (is_number) {
    char buf[64];
    // Rounding hides binary noise: a sum of 0.30000000000000004 and an exact 0.3 both become
    // 0.3000.
    std::snprintf(buf, sizeof buf, "%.4f", std::strtod(text.c_str(), nullptr));
    std::string s = buf;
    // A tiny negative remainder such as -1e-17 prints as -0.0000 and has to equal a plain zero.
    return s == "-0.0000" ? "0.0000" : s;
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Builds rows in the same '|' form as SqliteRow. Here the value itself says whether it is a
// number, while the sqlite3 side has to judge by the look of the text.
std::vector<std::string> EngineRows(WorkArea& a) {
  std::vector<std::string> rows;
  dbf::Table& t = a.table();
  Value v;
  for (uint32_t r = 1; r <= t.RecordCount(); ++r) {
    std::string line;
    for (size_t f = 0; f < a.columns().size(); ++f) {
      t.Get(t.Record(r), static_cast<int>(f), v);
      const bool number = v.is_number();
      const std::string text = v.is_null() ? "" : number ? v.number().Format(6) : v.text();
      line += (f ? "|" : "") + Canon(text, v.is_null(), number);
    }
    rows.push_back(line);
  }
  return rows;
}

// The whole string must parse, so "2.5" counts and "ab" does not. strtod also accepts words such
// as "inf" and "nan"; adding one to the texts in Lit would make the two sides format it
// differently.
bool LooksNumeric(const std::string& s) {
  if (s.empty()) return false;
  char* end = nullptr;
  std::strtod(s.c_str(), &end);
  return end != nullptr && *end == '\0';
}

// sqlite3 prints a row per line, values split by '|', NULL for a null.
std::string SqliteRow(const std::string& line) {
  // Splitting relies on the test texts holding no '|' and never reading NULL.
  std::string out, cell;
  std::stringstream in(line);
  bool first = true;
  while (std::getline(in, cell, '|')) {
    out += (first ? "" : "|") + Canon(cell, cell == "NULL", LooksNumeric(cell));
    first = false;
  }
  // getline yields no final empty cell: "1|" gives only "1". Putting the separator back keeps a
  // blank last column equal to the engine's row.
  if (!line.empty() && line.back() == '|') out += "|";
  return out;
}

std::string SqlTable(const char* name, const char* cols,
                     const std::vector<std::vector<std::string>>& rows) {
  std::string s = std::string("CREATE TABLE ") + name + " " + cols + ";\n";
  for (const auto& r : rows)
    s += std::string("INSERT INTO ") + name + " VALUES (" + r[0] + ", " + r[1] + ", " + r[2] +
         ");\n";
  return s;
}

// Cuts each row after its first `keys` columns and keeps the row order. With one key, "1.0000|a"
// and "1.0000|b" both give "1.0000", so tied rows may come in either order.
std::string OrderKeys(const std::vector<std::string>& rows, int keys) {
  std::string out;
  for (const std::string& r : rows) {
    size_t end = 0;
    for (int k = 0; k < keys && end != std::string::npos; ++k) end = r.find('|', end + (k ? 1 : 0));
    out += r.substr(0, end) + "\n";
  }
  return out;
}

std::string Join(std::vector<std::string> rows) {
  std::string out;
  for (const std::string& r : rows) out += r + "\n";
  return out;
}

TEST(Differential, InterpreterAgreesWithSqlite) {
  const uint64_t seed = EnvOr("VELK_DIFF_SEED", 20240611);
  const uint64_t datasets = EnvOr("VELK_DIFF_DATASETS", 40);
  Gen g(seed);
  test::TempDir dir;
  // SqliteRow depends on this separator and null text, and a header line would be taken for a row.
  std::string script = ".mode list\n.separator |\n.nullvalue NULL\n.headers off\n";
  struct Run {
    Query q;
    std::vector<std::string> engine;
    std::string error;
    std::string data;
  };
  std::vector<Run> runs;
  for (uint64_t d = 0; d < datasets; ++d) {
    const Dataset data = MakeDataset(g);
    const std::string tables = SqlTable("t1", "(k INTEGER, a REAL, s TEXT)", data.t1) +
                               SqlTable("t2", "(k INTEGER, b INTEGER, s TEXT)", data.t2);
    // All datasets share one in-memory database, so the previous pair of tables has to go first.
    script += "DROP TABLE IF EXISTS t1;\nDROP TABLE IF EXISTS t2;\n" + tables;
    Session session;
    // A directory for each dataset keeps its table files apart from those of the others, which
    // have the same names.
    const std::filesystem::path sub = dir.path() / ("d" + std::to_string(d));
    std::filesystem::create_directory(sub);
    session.set_default_dir(sub);
    session.set_exact(true);
    command::Execute(session, "CREATE TABLE t1 FREE (k N(2) NULL, a N(5,1) NULL, s C(3) NULL)");
    command::Execute(session, "CREATE TABLE t2 FREE (k N(2) NULL, b N(3) NULL, s C(3) NULL)");
    for (const auto& [alias, rows] : {std::pair{"t1", &data.t1}, std::pair{"t2", &data.t2}}) {
      WorkArea& a = session.Area(alias);
      for (const auto& r : *rows) {
        std::vector<Value> values;
        for (size_t f = 0; f < r.size(); ++f) {
          const std::string& lit = r[f];
          if (lit == "NULL") {
            values.push_back(Value::Null());
          } else if (lit[0] == '\'') {
            // Drops the quotes: 'ab' becomes ab, and '' becomes an empty text, which is not a
            // null. No literal has a quote inside, so nothing needs unescaping.
            values.push_back(Value::Text(lit.substr(1, lit.size() - 2)));
          } else {
            values.push_back(Value::Num(*Number::Parse(lit)));
          }
        }
        a.Append(values);
      }
    }
    for (int i = 0; i < kQueriesPerDataset; ++i) {
      Run run{MakeQuery(g), {}, {}, tables};
      try {
        command::Result r = command::Execute(session, run.q.sql + " INTO TABLE r");
        // The rows are copied out now because the next query writes to the same table name.
        run.engine = EngineRows(session.Area(r.alias));
      } catch (const Error& e) {
        // An engine error does not end the test; the run is kept and reported as a failure in the
        // comparison below.
        run.error = std::to_string(e.code()) + " " + e.what();
      }
      // The marker is the index this run is about to get, so it must be written before the
      // push_back. Failed queries are written too, which keeps the numbering in step.
      script += ".print @@" + std::to_string(runs.size()) + "\n" + run.q.sql + ";\n";
      runs.push_back(std::move(run));
    }
  }
  script += ".print @@end\n";
  const std::filesystem::path sql = dir.path() / "all.sql";
  // The temporary stream closes at the end of the statement, so the script is fully on disk before
  // the shell reads it.
  std::ofstream(sql) << script;
  // Error text is merged into the output, where it shows up in the failure messages.
  const std::string cmd =
      std::string(VELK_SQLITE3) + " -batch :memory: < '" + sql.string() + "' 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ASSERT_EQ(pclose(p), 0) << out.substr(0, 2000);
  // A query for which sqlite3 prints no rows keeps its empty entry.
  std::vector<std::vector<std::string>> lite(runs.size());
  std::stringstream in(out);
  std::string line;
  int at = -1;
  while (std::getline(in, line)) {
    if (line.rfind("@@", 0) == 0) {
      at = line == "@@end" ? -1 : std::stoi(line.substr(2));
      continue;
    }
    // Output before the first marker or after the end marker belongs to no query.
    ASSERT_GE(at, 0) << "sqlite3: " << line;
    lite[static_cast<size_t>(at)].push_back(SqliteRow(line));
  }
  // The comparison is not vacuous: most queries give rows, and sqlite3 answered every one.
  const auto with_rows =
      std::count_if(runs.begin(), runs.end(), [](const Run& r) { return !r.engine.empty(); });
  // A run that ended in an error has no rows and counts against the half.
  EXPECT_GT(with_rows * 2, static_cast<long>(runs.size()));
  int failures = 0;
  for (size_t i = 0; i < runs.size() && failures < 10; ++i) {
    const Run& r = runs[i];
    // Copies are sorted, so the report below can still show both results in their original order.
    // The sort keys must be compared before sorting destroys that order.
    std::vector<std::string> a = r.engine, b = lite[i];
    bool same = r.error.empty();
    if (same && r.q.order_keys > 0)
      same = OrderKeys(a, r.q.order_keys) == OrderKeys(b, r.q.order_keys);
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    same = same && a == b;
    if (!same) {
      ++failures;
      ADD_FAILURE() << "query " << i << " (seed " << seed << "): " << r.q.sql << "\n"
                    << r.data << (r.error.empty() ? "" : "engine error: " + r.error + "\n")
                    << "engine:\n"
                    << Join(r.engine) << "sqlite:\n"
                    << Join(lite[i]);
    }
  }
}

}  // namespace
}  // namespace velk::engine
