/*
 * Turns the plain values of a longitudinal query into the command texts of its run; nothing here
 * opens a table or executes a command. BuildLongCommands calls the other builders in run order:
 * fill target, samples, then for each year the group SELECTs, the year SELECT and the REPLACE, and
 * a final SELECT when the query is restricted. The builders are tied together by names: one text
 * creates a numbered temporary table, a sample column or a weight column that later texts read, so
 * a name or column list changed in one place must be followed through the rest. Several of them
 * branch on q.panel, which decides where the weight comes from.
 */
#include "generation/long_commands.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "frame/line_writers.h"
#include "frame/text.h"
#include "generation/literals.h"
#include "generation/table_groups.h"

namespace velk::generation {
namespace {

// A group reads from at most nine data tables: with the unit sample a SELECT joins ten.
constexpr size_t kMaxLongGroupTables = 9;

// A std::string copy of the string_view constant, so that it can be joined with + in the texts
// below.
const std::string kSample(kUnitSample);

bool IsPersonUnit(const LongQuery& q) { return q.query.control == "loadcntl"; }

bool Contains(const std::vector<std::string>& list, const std::string& name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// The cast to unsigned char matters: std::toupper is undefined for a negative char.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string IntoTemporary(const LongInputs& in, const std::string& table) {
  return " INTO TABLE " + CommandPath(in.tempdir + table) + " PLAIN NOCONSOLE ";
}

// The default clause of a variable's column: its not-applicable code.
std::string DefaultClause(const ChosenVariable& v) {
  if (v.not_applicable.empty()) return {};
  // Only the length of the code is used for Numeric and character columns: "99" gives w = 2, and
  // INT(VAL(REPLICATE('9',2))) is 99. A Decimal code such as 9999.99 is written as it stands,
  // since a row of nines would lose its point.
  const std::string w = std::to_string(v.not_applicable.size());
  if (v.type == "Decimal") return "defa " + v.not_applicable;
  if (v.type == "Numeric") return "defa INT(VAL(REPLICATE('9'," + w + ")))";
  return "defa REPLICATE('9'," + w + ")";
}

// The keys are qualified with the unit sample because the tables joined to it hold columns of the
// same names.
std::string SampleKeys(const LongQuery& q) {
  std::string s;
  for (size_t k = 0; k < q.keys.size(); ++k)
    s += (k > 0 ? "," : "") + kSample + "." + q.keys[k].name;
  return s;
}

// The ON conditions of a data table in a group SELECT.
std::string JoinConditions(const LongQuery& q, const TableLink& t) {
  // A table without a parent (loadcntl itself) always joins the sample.
  const bool to_parent =
      !t.parent.empty() && (Contains(q.grouped, t.tablename) || t.tablename == "employer" ||
                            (q.query.main_job && t.parent != "loadcntl"));
  // The right-hand table must already stand earlier in the FROM clause. With the main job, jobsect
  // hanging from labrsumm joins labrsumm, while labrsumm, whose parent is loadcntl, joins the unit
  // sample under its parent key names.
  const std::string right = to_parent ? t.parent : kSample;
  const std::vector<std::string> child = ChildKeys(t), parent = ParentKeys(t);
  std::string s;
  // Child and parent keys are paired by position, so the parent list must be at least as long as
  // the child list.
  for (size_t k = 0; k < child.size(); ++k) {
    s += (k > 0 ? " AND " : "") + t.tablename + "." + child[k] + " = " + right + "." + parent[k];
  }
  // The unit's own table, or its parent, is also matched on its identifier. For jobs this adds
  // jobsect.jobid = X1A5Z9J2.jobid; on personid alone, two sampled jobs of one person would each
  // match both job records and give four rows. The sample must therefore carry that identifier
  // among its keys.
  if (!t.uniqueid.empty() && (t.tablename == q.query.control || t.tablename == q.parent)) {
    s += " AND " + t.tablename + "." + t.uniqueid + " = " + kSample + "." + t.uniqueid;
  }
  return s;
}

// The columns of the unit sample X1A5Z9J2, which every SELECT of a year joins first: the keys,
// by years the person sample's year99 (the latest year) and the weight.
std::vector<std::string> SampleColumns(const LongQuery& q) {
  std::vector<std::string> out;
  for (const TypedColumn& k : q.keys) out.push_back(k.name);
  if (!q.panel) {
    // Only PersonSample writes year99 into the unit sample; UnitSample selects the keys and the
    // weight, so other units have no such column there.
    if (IsPersonUnit(q)) out.push_back("year99");
    out.push_back("a" + q.query.weight);
  }
  return out;
}

// Compares without regard to case, so a variable spelled YEAR99 still counts as the sample's
// year99.
bool IsSampleColumn(const LongQuery& q, const std::string& name) {
  for (const std::string& c : SampleColumns(q)) {
    if (Upper(c) == Upper(name)) return true;
  }
  return false;
}

// A variable as a group or year SELECT names it: bare, unless the unit sample holds a column of
// that name too (year99 by years), where the engine would refuse the name as ambiguous; then with
// the table it comes from.
std::string VariableColumn(const LongQuery& q, const std::string& name, const std::string& table) {
  return IsSampleColumn(q, name) ? table + "." + name : name;
}

// `number` is 2 for the first group and the result goes into the temporary table one higher: group
// 2 into X1A5Z9J3, group 3 into X1A5Z9J4. BuildYearFill and YearSelect count on the same
// numbering.
Command GroupSelect(const LongQuery& q, const TableGroup& g, size_t number, const LongInputs& in) {
  const std::string& w = q.query.weight;
  // The weight goes into the first group alone. By panel YearSelect names it without a table, and
  // a second group holding it would make that name ambiguous.
  std::string columns = "SELECT " + SampleKeys(q);
  // By panel the weight is the year's own, a field of dec31m; by years the person sample's.
  if (q.panel && number == 2) columns += "," + w + " a" + w;
  if (!q.panel && IsPersonUnit(q) && number == 2) columns += "," + kSample + ".a" + w;
  for (size_t i : g.variables) {
    const ChosenVariable& v = q.query.variables[i];
    // A variable that is also a key of another table in the group is qualified with its own table,
    // as in jobsect.jobid when employer is joined too.
    columns += "," + (KeyOfAnotherTable(q.query.tables, g.tables, v.name, v.table)
                          ? v.table + "." + v.name
                          : VariableColumn(q, v.name, v.table));
  }
  Command c{{columns, " FROM FORCE " + kSample}};
  for (const std::string& name : g.tables) {
    const TableLink* t = q.query.Table(name);
    // The join conditions come from the table's link row, so a table without one cannot be joined
    // and the whole build ends with this exception.
    if (t == nullptr) throw std::runtime_error("The table " + name + " has no row in tbltable.");
    c.pieces.push_back(" LEFT JOIN " + name + " ON " + JoinConditions(q, *t));
  }
  c.pieces.push_back(IntoTemporary(in, TemporaryTable(number + 1)));
  return c;
}

// Joins the year's group tables back into one row per unit. The groups are built by LEFT JOINs
// from the unit sample and so keep its units even where data is lacking; the INNER JOINs on the
// keys therefore lose none. Without groups the year table holds just the sample's keys and weight.
Command YearSelect(const LongQuery& q, const std::string& year,
                   const std::vector<TableGroup>& groups, const LongInputs& in) {
  // By panel only the year's first group table holds the weight.
  std::string columns =
      "SELECT " + SampleKeys(q) + "," + (q.panel ? "" : kSample + ".") + "a" + q.query.weight;
  // Maps a variable's index to the temporary table its group was written to: the variables of
  // groups[0] come from X1A5Z9J3, those of groups[1] from X1A5Z9J4.
  std::vector<std::string> group_table(q.query.variables.size());
  for (size_t k = 0; k < groups.size(); ++k) {
    for (size_t i : groups[k].variables) group_table[i] = TemporaryTable(k + 3);
  }
  for (size_t i = 0; i < q.query.variables.size(); ++i) {
    columns += "," + VariableColumn(q, q.query.variables[i].name, group_table[i]);
  }
  Command c{{columns, " FROM FORCE " + kSample}};
  // Two groups give n = 3 and 4, the targets GroupSelect wrote.
  for (size_t n = 3; n < groups.size() + 3; ++n) {
    const std::string t = TemporaryTable(n);
    std::string on;
    for (size_t k = 0; k < q.keys.size(); ++k) {
      const std::string& key = q.keys[k].name;
      on += (k > 0 ? " AND " : "") + t + "." + key + "=" + kSample + "." + key;
    }
    c.pieces.push_back("  INNER JOIN " + t + " ON " + on);
  }
  c.pieces.push_back(" INTO TABLE " + CommandPath(in.tempdir + "X1A5" + year + ".dbf") +
                     " PLAIN NOCONSOLE ");
  return c;
}

// Fills the current row in full, keys included, since the row has just been appended. There is no
// ALL: with it, one row's values would overwrite the whole table. By years the weight column has
// no year suffix; by panel it is, for example, ailgwt26_2000.
Command LatestReplace(const LongQuery& q, const std::string& table, const std::string& year) {
  std::string first = "REPLACE ";
  for (const TypedColumn& k : q.keys) first += k.name + " WITH  " + table + "." + k.name + ",";
  const std::string a = "a" + q.query.weight;
  first += a + (q.panel ? "_" + year : "") + " WITH  " + table + "." + a;
  std::string second;
  for (size_t i = 0; i < q.query.variables.size(); ++i) {
    const std::string& v = q.query.variables[i].name;
    // The weight ends the first piece, so the comma before each variable never follows another
    // comma.
    second += "," + v + (q.by_year[i] ? "_" + year : "") + " WITH " + table + "." + v;
  }
  Command c{{first}};
  if (!second.empty()) c.pieces.push_back(second);
  return c;
}

// Fills the columns of one earlier year over all rows, for example REPLACE ALL ailgwt26_1999 WITH
// X1A51999.ailgwt26 by panel. By years the weight is left alone, as its single column was filled
// from the latest year.
std::optional<Command> EarlierReplace(const LongQuery& q, const std::string& table,
                                      const std::string& year) {
  // By panel every year has its own weight column, so there is always something to fill.
  const std::string a = "a" + q.query.weight;
  std::string s = q.panel ? a + "_" + year + " WITH  " + table + "." + a : "";
  for (size_t i = 0; i < q.query.variables.size(); ++i) {
    // A variable that does not change with the year has one column, which keeps the latest year's
    // value.
    if (!q.by_year[i]) continue;
    const std::string& v = q.query.variables[i].name;
    s += (s.empty() ? "" : ",") + v + "_" + year + " WITH " + table + "." + v;
  }
  // Reached by years when no variable changes with the year; a bare REPLACE ALL would not be a
  // command.
  if (s.empty()) return std::nullopt;
  return Command{{"REPLACE ALL " + s}};
}

}  // namespace

// The pointers lead into this object, so they hold only while it lives and its vectors and
// optionals stay unchanged. FirstOverlong relies on this list to measure the commands.
std::vector<const Command*> LongCommands::Listed() const {
  std::vector<const Command*> out{&create, &person_sample};
  if (unit_sample) out.push_back(&*unit_sample);
  for (const YearFill& y : years) {
    for (const GroupCommand& g : y.groups) out.push_back(&g.select);
    out.push_back(&y.year_select);
    if (y.fill) out.push_back(&*y.fill);
  }
  if (final_select) out.push_back(&*final_select);
  return out;
}

std::vector<std::string> LongCommands::Temporary() const {
  std::vector<std::string> out;
  // X1A5Z9J1 is made only as a step towards the unit sample; otherwise the person sample goes
  // straight into X1A5Z9J2.
  if (unit_sample) out.push_back(TemporaryTable(1));
  out.push_back(kSample);
  // The group tables have the same names in every year, so the largest number of groups covers
  // them all: at most two groups gives X1A5Z9J3 and X1A5Z9J4. The year tables are named by year
  // and listed one by one.
  size_t most = 0;
  for (const YearFill& y : years) most = std::max(most, y.groups.size());
  for (size_t n = 3; n < most + 3; ++n) out.push_back(TemporaryTable(n));
  for (const YearFill& y : years) out.push_back(y.year_table);
  return out;
}

// Numbers are turned into text so that + joins them to character keys: personid and a Numeric
// jobid give personid + STR(jobid). A key without an entry in types is taken as text.
std::string KeyExpression(const LongQuery& q) {
  std::string s;
  for (const TypedColumn& k : q.keys) {
    auto t = q.query.types.find(k.name);
    const bool number =
        t != q.query.types.end() && (t->second == "Numeric" || t->second == "Decimal");
    s += (s.empty() ? "" : " + ") + (number ? "STR(" + k.name + ")" : k.name);
  }
  return s;
}

Command FillCreate(const LongQuery& q, const LongInputs& in) {
  std::string s = "CREATE TABLE " + CommandPath(in.querydir + q.FillTarget() + ".dbf") + " (";
  for (const TypedColumn& k : q.keys) s += k.name + " " + k.format + ",";
  if (q.panel) {
    for (size_t y = 0; y < q.years.size(); ++y) {
      // The formats carry their own trailing blank, as in "N(10,4) ", which keeps them apart from
      // the default clause.
      s += (y > 0 ? "," : "") + std::string("a") + q.query.weight + "_" + q.years[y] + " " +
           q.weight_format + "defa 0";
    }
  } else {
    s += "a" + q.query.weight + " N(10,4)";
  }
  // The first pass writes the variables with one column, the second those with a column per year.
  // For 1998 and 1999 the second gives mnjob28_1998 and mnjob28_1999 side by side, with the same
  // type and default.
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < q.query.variables.size(); ++i) {
      if (q.by_year[i] != (pass == 1)) continue;
      const ChosenVariable& v = q.query.variables[i];
      const std::string column = " " + q.formats[i] + DefaultClause(v);
      if (!q.by_year[i]) {
        s += "," + v.name + column;
        continue;
      }
      s += ",";
      for (size_t y = 0; y < q.years.size(); ++y) {
        s += (y > 0 ? "," : "") + v.name + "_" + q.years[y] + column;
      }
    }
  }
  return Command{{s + ")"}};
}

std::vector<DataTable> SampleTables(const LongQuery& q, const LongInputs& in) {
  std::vector<DataTable> out;
  std::vector<std::string> aliases;
  auto add = [&](const std::string& name) {
    const TableLink* t = q.query.Table(name);
    // A table without a link row is taken to have one file per year.
    const bool islong = t == nullptr || t->islong;
    // By years PersonSample names these two tables without a year, so just the latest year's file
    // is opened, under the bare name.
    const bool latest_only = !q.panel && (name == "loadcntl" || name == "dec31m");
    if (!islong || latest_only) {
      // An alias is opened once, even when the unit table or its parent has already been added.
      if (Contains(aliases, name)) return;
      aliases.push_back(name);
      out.push_back({DataTablePath(in.datadir, name, islong ? q.latest() : ""), name});
      return;
    }
    for (const std::string& y : q.years) {
      if (Contains(aliases, name + y)) continue;
      aliases.push_back(name + y);
      out.push_back({DataTablePath(in.datadir, name, y), name + y});
    }
  };
  if (q.panel) {
    // The panel sample reads person; the unit sample the unit table of every year. The parent is
    // only opened (the catalogue's links must hold), no command names it.
    add("person");
    add(q.query.control);
    if (!q.parent.empty() && q.parent != "loadcntl") add(q.parent);
    return out;
  }
  add("loadcntl");
  add("dec31m");
  if (!IsPersonUnit(q)) {
    add(q.query.control);
    if (!q.parent.empty() && q.parent != "loadcntl") add(q.parent);
  }
  // PersonSample joins person for this weight alone, so the table is needed only then.
  if (Upper(q.query.weight) == "ILGWT26") add("person");
  return out;
}

Command PanelSample(const LongQuery& q, const LongInputs& in) {
  // The condition follows an AND, so one naming two panels must come in parentheses, or its OR
  // would let in persons of any wave21.
  return Command{{"SELECT personid FROM person WHERE wave21=\"0\" AND " + q.panel_condition +
                  IntoTemporary(in, TemporaryTable(1))}};
}

Command PersonSample(const LongQuery& q, const LongInputs& in) {
  const std::string& w = q.query.weight;
  std::string first = "SELECT loadcntl.personid, loadcntl.year99, " + w + " a" + w +
                      " FROM FORCE loadcntl INNER JOIN dec31m ON dec31m.personid=loadcntl.personid"
                      " AND loadcntl.year99 = " +
                      q.latest();
  // All these tests belong to the ON clause of an INNER JOIN, so they filter as a WHERE would and
  // still leave room for the further join in the second piece. The resp99 codes are compared as
  // two-digit text.
  first += q.out_of_scope ? " AND resp99 >= \"01\" AND resp99 <= \"07\"" : " AND resp99 = \"01\"";
  first += " AND " + w + " > 0 AND dec31m.year26=loadcntl.year99";
  std::string second;
  if (Upper(w) == "ILGWT26") {
    // Integer division gives three years to a panel: 1999 gives 6 / 3 = 2 and code "02", 1998
    // gives 5 / 3 = 1 and "01". For 1993 to 1995 the quotient is 0 and is raised to 1.
    int panel = (std::stoi(q.latest()) - 1993) / 3;
    if (panel == 0) panel = 1;
    const std::string code = (panel < 10 ? "0" : "") + std::to_string(panel);
    second = " INNER JOIN person ON person.personid=loadcntl.personid AND person.panel21=\"" +
             code + "\"";
  }
  // For the person unit this result already is the unit sample; other units need UnitSample to
  // carry it on.
  second += IntoTemporary(in, TemporaryTable(IsPersonUnit(q) ? 2 : 1));
  return Command{{first, second}};
}

std::optional<Command> UnitSample(const LongQuery& q, const LongInputs& in) {
  // By panel the person unit too is carried from the panel sample through loadcntl of every year.
  if ((IsPersonUnit(q) && !q.panel) || q.keys.empty()) return std::nullopt;
  // A unit table kept per year gives one SELECT a year; one kept as a single file gives one SELECT
  // without UNION.
  const std::vector<std::string> names =
      q.control_islong ? q.years : std::vector<std::string>{q.latest()};
  const std::string first_key = q.keys.front().name;
  Command c;
  for (size_t y = 0; y < names.size(); ++y) {
    // Must equal the alias SampleTables opens, such as jobsect1999.
    const std::string unit = q.query.control + (q.control_islong ? names[y] : "");
    std::string s = " SELECT ";
    for (size_t k = 0; k < q.keys.size(); ++k)
      s += (k > 0 ? "," : "") + unit + "." + q.keys[k].name;
    // By years each unit takes its person's weight; by panel the weights come year by year.
    if (!q.panel) s += ", a" + q.query.weight;
    s += " FROM FORCE X1A5Z9J1";
    // The first key must be the person's, as it is matched against the sample of persons. UNION
    // drops equal rows, so a job found in both 1999 and 2000 enters the unit sample once; by years
    // both rows carry the same weight from X1A5Z9J1 and are therefore equal.
    s += " INNER JOIN " + unit + " ON " + unit + "." + first_key + " = X1A5Z9J1." + first_key + " ";
    // Either spelling keeps the words apart: the text before ends in a blank and the next SELECT
    // begins with one.
    if (y + 1 < names.size()) s += q.panel ? "UNION" : " UNION ";
    c.pieces.push_back(s);
  }
  // The piece carries its own blank: where the previous piece's last blank begins a command
  // string of its own, the string counts as empty and the blank is not kept.
  c.pieces.push_back(" INTO TABLE " + CommandPath(in.tempdir + kSample) + " PLAIN NOCONSOLE");
  return c;
}

std::vector<std::string> LongBaseTables(const LongQuery& q) {
  // By panel every year's weight comes from dec31m, which leads; the unit table follows.
  std::vector<std::string> t = {"loadcntl", "dec31m"};
  if (q.panel) t = {"dec31m", q.query.control};
  if (!IsPersonUnit(q)) {
    if (!Contains(t, q.query.control)) t.push_back(q.query.control);
    if (!q.parent.empty() && q.parent != "loadcntl" && !Contains(t, q.parent)) {
      t.push_back(q.parent);
    }
  }
  // labrsumm is put before jobsect because the main job's jobsect is joined to it.
  if (q.query.main_job) {
    for (const char* name : {"labrsumm", "jobsect"}) {
      if (!Contains(t, name)) t.emplace_back(name);
    }
  }
  return t;
}

std::vector<TableGroup> LongGroups(const LongQuery& q) {
  std::vector<std::string> tables;
  // Filled in the order of the variables, so the indexes in a group's `variables` point into
  // q.query.variables. Nothing here depends on the year, so all years share one grouping.
  for (const ChosenVariable& v : q.query.variables) tables.push_back(v.table);
  std::vector<TableGroup> groups = FormGroups(LongBaseTables(q), tables, kMaxLongGroupTables);
  // By panel the weight of every year needs a group even when no variable is left.
  if (groups.empty() && q.panel) groups.push_back({LongBaseTables(q), {}});
  return groups;
}

YearFill BuildYearFill(const LongQuery& q, const std::string& year, bool latest,
                       const LongInputs& in) {
  YearFill y;
  y.year = year;
  y.latest = latest;
  y.year_table = "X1A5" + year;
  const std::vector<TableGroup> groups = LongGroups(q);
  for (size_t k = 0; k < groups.size(); ++k) {
    GroupCommand g;
    for (const std::string& name : groups[k].tables) {
      const TableLink* t = q.query.Table(name);
      // The year goes into the path alone. The alias stays the bare table name, so the same join
      // text serves every year.
      g.tables.push_back(
          {DataTablePath(in.datadir, name, t != nullptr && t->islong ? year : ""), name});
    }
    g.select = GroupSelect(q, groups[k], k + 2, in);
    g.target = TemporaryTable(k + 3);
    y.groups.push_back(std::move(g));
  }
  y.year_select = YearSelect(q, year, groups, in);
  if (q.panel) {
    // A unit that the year's dec31m lacks weighs 0 that year.
    std::vector<ChosenVariable> columns = {{.name = "a" + q.query.weight,
                                            .type = "Numeric",
                                            .length = {},
                                            .table = {},
                                            .not_applicable = "0"}};
    columns.insert(columns.end(), q.query.variables.begin(), q.query.variables.end());
    y.not_applicable = NotApplicableColumns(columns);
  } else {
    y.not_applicable = NotApplicableColumns(q.query.variables);
  }
  // Only the latest year's command writes keys; the earlier ones rely on the rows it has filled.
  y.fill = latest ? std::optional<Command>(LatestReplace(q, y.year_table, year))
                  : EarlierReplace(q, y.year_table, year);
  return y;
}

// The WHERE pieces and the ORDER BY text are appended unchanged and must begin with their own
// blank.
Command FinalLongSelect(const LongQuery& q, const LongInputs& in) {
  Command c{{"SELECT * FROM " + std::string(kFillTable) + " INTO TABLE " +
             CommandPath(in.querydir + q.name + ".dbf") + " DATABASE " + CommandPath(in.database) +
             (q.panel ? " PLAIN NOCONSOLE" : " PLAIN NOCONSOLE ")}};
  c.pieces.insert(c.pieces.end(), in.where.begin(), in.where.end());
  if (!in.order_by.empty()) c.pieces.push_back(in.order_by);
  return c;
}

LongCommands BuildLongCommands(const LongQuery& q, const LongInputs& in) {
  LongCommands c;
  c.create = FillCreate(q, in);
  c.sample_tables = SampleTables(q, in);
  c.person_sample = q.panel ? PanelSample(q, in) : PersonSample(q, in);
  c.unit_sample = UnitSample(q, in);
  for (const TypedColumn& k : q.keys) c.sample_keys.push_back(k.name);
  c.key_expression = KeyExpression(q);
  // The years are walked from last to first, so q.years must run from oldest to latest: 1998 and
  // 1999 give 1999 with latest = true, then 1998. The latest year has to lead because its rows are
  // what the others fill.
  for (auto y = q.years.rbegin(); y != q.years.rend(); ++y) {
    c.years.push_back(BuildYearFill(q, *y, y == q.years.rbegin(), in));
  }
  if (q.restricted) c.final_select = FinalLongSelect(q, in);
  return c;
}

const Command* FirstOverlong(const LongCommands& c, int strings) {
  // A text of exactly this length still fits. The not-applicable replacements are absent from
  // Listed and are not measured.
  const size_t room =
      static_cast<size_t>(strings) * static_cast<size_t>(frame::kCommandStringWidth);
  for (const Command* command : c.Listed()) {
    if (command->Text().size() > room) return command;
  }
  return nullptr;
}

}  // namespace velk::generation
