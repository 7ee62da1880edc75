/*
 * Turns one year of a query into the command texts that produce its result; nothing is run here.
 * BuildYearCommands lets FormGroups split the chosen variables into table groups, has GroupSelect
 * write one SELECT per group, JoiningSelect bring the group tables together on the unit's keys,
 * and FinalSelect, followed by AppendFrom on later calls, deliver the rows. ColumnsOf fixes the
 * key columns for the control table, and both the group and the joining SELECT take them from it,
 * so their names agree. The builders share no state: they meet only in the table numbers passed to
 * TemporaryTable, which must therefore change together.
 */
#include "generation/cross_section_commands.h"

#include <stdexcept>

#include "generation/literals.h"

namespace velk::generation {
namespace {

// Width of the v_name field: a piece of the column list ends before a name could take it to 80.
constexpr size_t kNameWidth = 10;
constexpr size_t kPieceWidth = 80;

// The names in keys must be the names or aliases that first and main_job give their columns,
// because JoiningSelect reads them back by those names from the first group table. The order of
// keys is the order of the result's leading columns.
struct UnitColumns {
  const char* first;              // the key columns the group SELECT starts with
  const char* main_job;           // the main-job columns, after the weight in group 1
  std::vector<std::string> keys;  // the result's key columns, in order
};

UnitColumns ColumnsOf(const CrossSectionQuery& q) {
  const std::string& c = q.control;
  const bool mj = q.main_job;
  if (c == "jobsect") {
    return {"SELECT loadcntl.year99 year,loadcntl.personid,jobsect.jobid",
            "",
            {"year", "personid", "jobid"}};
  }
  if (c == "abscsect") {
    return {"SELECT loadcntl.year99 year,loadcntl.personid,jobsect.jobid,abscsect.abscid",
            "",
            {"year", "personid", "jobid", "abscid"}};
  }
  if (c == "joblsect") {
    return {"SELECT loadcntl.year99 year,loadcntl.personid,joblsect.spellid",
            "",
            {"year", "personid", "spellid"}};
  }
  if (c == "dec31rel") {
    return {"SELECT loadcntl.year99 year,loadcntl.personid,dec31rel.relatvid",
            "",
            {"year", "personid", "relatvid"}};
  }
  if (c == "compsatn") {
    return {"SELECT loadcntl.year99 year,loadcntl.personid,compsatn.comptype",
            "",
            {"year", "personid", "comptype"}};
  }
  // Controls handled above this point ignore q.main_job. Here the alias in first must equal key,
  // and also the control table's child key, since JoinKeys joins the group tables on that name:
  // hhldid for dec31hh, for example. With a main job the two added keys follow the order of the
  // added columns.
  auto family = [mj](const char* first, const char* key) {
    UnitColumns u{first, mj ? ",jobsect.jobid,dec31m.personid" : "", {key, "year"}};
    if (mj) u.keys.insert(u.keys.end(), {"jobid", "personid"});
    return u;
  };
  if (c == "dec31fam")
    return family("SELECT (d31hh26 + d31fam26) familyid,dec31m.year26 year", "familyid");
  if (c == "dec31cf") {
    return family("SELECT (d31hh26 + d31fam26 + d31cf26) cfid,dec31m.year26 year", "cfid");
  }
  if (c == "dec31hh") return family("SELECT (d31hh26) hhldid ,dec31hh.year25 year", "hhldid");
  // Any control not matched above, loadcntl among them, is treated as a person unit.
  UnitColumns person{"SELECT loadcntl.year99 year,loadcntl.personid",
                     mj ? ",jobsect.jobid" : "",
                     {"year", "personid"}};
  if (mj) person.keys.push_back("jobid");
  return person;
}

// Keys of the unit and of its spells: marked with their group but never a variable column.
bool IsKeyVariable(const std::string& name) {
  return name == "jobid" || name == "abscid" || name == "spellid";
}

// Adds ",name" to the column pieces, starting a new piece where the current one is full.
void AddColumn(std::vector<std::string>& pieces, const std::string& name) {
  // The extra 1 is the comma. A piece of 68 characters still takes a 10-character name and ends at
  // 79; a piece of 69 or more is closed. The vector must already hold a piece, and the first one
  // may be long from its key columns alone, in which case the first variable opens the next piece.
  if (kNameWidth + pieces.back().size() + 1 >= kPieceWidth) pieces.emplace_back();
  pieces.back() += "," + name;
}

const TableLink& LinkOf(const CrossSectionQuery& q, const std::string& name) {
  const TableLink* t = q.Table(name);
  if (t == nullptr) throw std::runtime_error("The table " + name + " has no row in tbltable.");
  return *t;
}

std::string JoinKind(const CrossSectionQuery& q, const std::string& table) {
  // An inner join drops the rows without a match, which is wanted for the control table and for
  // dec31m, whose join also carries the weight condition. jobsect joins them for abscsect because
  // it is that table's parent. Other tables join LEFT so that a unit without a row there is kept,
  // with nulls that later become not-applicable codes.
  bool inner =
      table == q.control || table == "dec31m" || (table == "jobsect" && q.control == "abscsect");
  return inner ? " INNER" : " LEFT";
}

std::string JoinPiece(const CrossSectionQuery& q, const TableLink& t) {
  // The stored name, which may carry padding, is used only after JOIN; the column prefixes take
  // the plain table name. The parent's columns appear in the condition, so the parent has to come
  // earlier in the join order.
  const std::string stored = t.stored.empty() ? t.tablename : t.stored;
  std::string s = JoinKind(q, t.tablename) + " JOIN " + stored + " ON ";
  const std::vector<std::string> child = ChildKeys(t), parent = ParentKeys(t);
  for (size_t k = 0; k < child.size(); ++k) {
    if (k > 0) s += " AND ";
    s += t.tablename + "." + child[k] + " = " + t.parent + "." + parent[k];
  }
  // In the ON clause of an inner join this acts as a filter: persons whose weight is zero,
  // negative or null leave the group table.
  if (t.tablename == "dec31m") s += " and " + q.weight + " > 0";
  return s;
}

// The year conditions stand in the join so that each join reads only the reference year's rows.
std::string YearPiece(const CrossSectionQuery& q, const TableLink& t) {
  // Continues the ON clause that JoinPiece has just written, so it must directly follow that
  // piece. For dec31hh under dec31m in 1997 it gives " AND dec31hh.year25 = dec31m.year26 AND
  // dec31m.year26=1997 AND dec31hh.year25 = 1997". A parent without a link raises the error of
  // LinkOf.
  const TableLink& parent = LinkOf(q, t.parent);
  const std::string mine = t.tablename + ".year" + std::to_string(t.e_num);
  const std::string theirs = parent.tablename + ".year" + std::to_string(parent.e_num);
  return " AND " + mine + " = " + theirs + " AND " + theirs + "=" + q.year + " AND " + mine +
         " = " + q.year;
}

// dec31m is joined by personid, so a family or household would come up once for each of its
// members; the condition keeps the rows flagged '1'. Other units get no WHERE.
std::string MajorIncomeEarner(const std::string& control) {
  if (control == "dec31fam") return " WHERE dec31m.mjine26 = '1'";
  if (control == "dec31cf") return " WHERE dec31m.mjice26 = '1'";
  if (control == "dec31hh") return " WHERE dec31m.mjieh26 = '1'";
  return {};
}

std::string IntoTemporary(size_t k, const CommandInputs& in) {
  return " INTO TABLE " + CommandPath(in.tempdir + TemporaryTable(k)) + " PLAIN NOCONSOLE";
}

// The unit's join key: the control table's child keys, then its unique identifier.
std::vector<std::string> JoinKeys(const CrossSectionQuery& q) {
  // For jobsect this is personid, jobid; for abscsect personid, jobid, abscid. The year is not
  // needed as a key because a call covers a single year.
  const TableLink& c = LinkOf(q, q.control);
  std::vector<std::string> keys = ChildKeys(c);
  if (!c.uniqueid.empty()) keys.push_back(c.uniqueid);
  return keys;
}

// A literal of the column's type: text types take quotes, numbers stay bare.
std::string CodeLiteral(const ChosenVariable& v) {
  if (v.type == "Numeric" || v.type == "Decimal") return v.not_applicable;
  return "'" + v.not_applicable + "'";
}

}  // namespace

std::string Command::Text() const {
  std::string s;
  for (const std::string& p : pieces) s += p;
  return s;
}

std::vector<const Command*> YearCommands::Listed() const {
  std::vector<const Command*> out;
  // Without groups the other commands are blank and must not be listed. The pointers lead into
  // this object, so it has to outlive the list and stay unmoved and unchanged meanwhile.
  if (groups.empty()) return out;
  for (const GroupCommand& g : groups) out.push_back(&g.select);
  out.push_back(&joining);
  out.push_back(&final_select);
  if (append) out.push_back(&*append);
  return out;
}

std::string TemporaryTable(size_t k) { return "X1A5Z9J" + std::to_string(k); }

// Names the columns in the order JoiningSelect writes them: keys, weight, variables. A key missing
// from q.types counts as Character.
std::vector<ResultColumn> ResultColumnsOf(const CrossSectionQuery& q) {
  std::vector<ResultColumn> out;
  auto type = [&q](const std::string& name) {
    auto t = q.types.find(name);
    return t != q.types.end() ? t->second : std::string("Character");
  };
  for (const std::string& key : ColumnsOf(q).keys) out.push_back({key, type(key)});
  out.push_back({"a" + q.weight, "Decimal"});
  for (const ChosenVariable& v : q.variables) {
    if (!IsKeyVariable(v.name)) out.push_back({v.name, v.type});
  }
  return out;
}

Command GroupSelect(const CrossSectionQuery& q, const TableGroup& g, size_t number,
                    const CommandInputs& in) {
  const UnitColumns unit = ColumnsOf(q);
  Command c;
  std::vector<std::string> columns{unit.first};
  // Only the first group carries the weight, under its name with "a" in front, so JoiningSelect
  // can name it without a table.
  if (number == 1) columns.back() += "," + q.weight + " a" + q.weight;
  columns.back() += unit.main_job;
  for (size_t i : g.variables) {
    const ChosenVariable& v = q.variables[i];
    if (IsKeyVariable(v.name)) continue;
    // personid of a family or household unit: loadcntl and dec31m both hold it.
    AddColumn(columns, KeyOfAnotherTable(q.tables, g.tables, v.name, v.table)
                           ? v.table + "." + v.name
                           : v.name);
  }
  c.pieces = std::move(columns);
  c.pieces.push_back(" FROM FORCE loadcntl");
  // Starts at 1 because the FROM piece already names loadcntl, which therefore has to be the
  // group's first table.
  for (size_t k = 1; k < g.tables.size(); ++k) {
    const TableLink& t = LinkOf(q, g.tables[k]);
    c.pieces.push_back(JoinPiece(q, t));
    if (t.islong) c.pieces.push_back(YearPiece(q, t));
  }
  if (std::string w = MajorIncomeEarner(q.control); !w.empty()) c.pieces.push_back(w);
  if (q.groupby) {
    const std::vector<std::string> keys = ChildKeys(LinkOf(q, q.control));
    if (!keys.empty()) c.pieces.push_back(" ORDER BY " + keys.front() + " ");
  }
  c.pieces.push_back(IntoTemporary(number, in));
  return c;
}

Command JoiningSelect(const CrossSectionQuery& q, size_t groups, const CommandInputs& in) {
  const UnitColumns unit = ColumnsOf(q);
  const std::string first = TemporaryTable(1);
  std::string keys = "SELECT ";
  for (size_t k = 0; k < unit.keys.size(); ++k) {
    // The group tables all hold the key columns, so a bare name would be ambiguous; the first
    // table stands for them.
    keys += (k > 0 ? "," : "") + first + "." + unit.keys[k];
  }
  std::vector<std::string> columns{keys + ",a" + q.weight};
  for (const ChosenVariable& v : q.variables) {
    if (!IsKeyVariable(v.name)) AddColumn(columns, v.name);
  }
  Command c;
  c.pieces = std::move(columns);
  c.pieces.push_back(" FROM FORCE " + first);
  c.pieces.push_back(" ");
  const std::vector<std::string> on = JoinKeys(q);
  // With one group the loop adds nothing and the SELECT just copies the first table. With more, a
  // unit stays only if its keys are found in each group table.
  for (size_t k = 2; k <= groups; ++k) {
    const std::string table = TemporaryTable(k);
    std::string piece = " INNER JOIN " + table + " ON ";
    for (size_t i = 0; i < on.size(); ++i) {
      piece += (i > 0 ? " AND " : "") + table + "." + on[i] + "=" + first + "." + on[i];
    }
    c.pieces.push_back(piece);
  }
  c.pieces.push_back(IntoTemporary(groups + 1, in));
  return c;
}

// Reads the joined table after its nulls have been replaced, so the restriction and the sort see
// codes and not nulls. A later call must not write to the result table, which holds the earlier
// years, and so goes to a temporary table first.
Command FinalSelect(size_t groups, bool first_call, const CommandInputs& in) {
  Command c;
  c.pieces.push_back("SELECT * FROM " + TemporaryTable(groups + 1));
  if (first_call) {
    c.pieces.push_back(" INTO TABLE " + CommandPath(in.result) + " DATABASE " +
                       CommandPath(in.database) + " PLAIN NOCONSOLE");
  } else {
    c.pieces.push_back(IntoTemporary(groups + 2, in));
  }
  c.pieces.insert(c.pieces.end(), in.where.begin(), in.where.end());
  if (!in.order_by.empty()) c.pieces.push_back(in.order_by);
  return c;
}

Command AppendFrom(size_t groups, const CommandInputs& in) {
  // The number must match the one FinalSelect uses on a later call: with 3 groups both name table
  // 5.
  return Command{{"APPEND FROM " + CommandPath(in.tempdir + TemporaryTable(groups + 2) + ".dbf")}};
}

std::vector<NotApplicableColumn> NotApplicableColumns(
    const std::vector<ChosenVariable>& variables) {
  std::vector<NotApplicableColumn> columns;
  for (const ChosenVariable& v : variables) {
    if (!v.not_applicable.empty()) columns.push_back({v.name, CodeLiteral(v)});
  }
  return columns;
}

std::vector<NotApplicableColumn> NotApplicableColumns(const CrossSectionQuery& q) {
  std::vector<ChosenVariable> columns;
  for (const ChosenVariable& v : q.variables) {
    // Key variables are not columns of the variable list, so they get no replacement here; a
    // main-job query carries the code for jobid separately in jobid_not_applicable.
    if (!IsKeyVariable(v.name)) columns.push_back(v);
  }
  return NotApplicableColumns(columns);
}

// A Numeric age26 with code 999 and a Character sex21 with code 9 give "REPLACE age26 WITH
// NVL(age26, 999), sex21 WITH NVL(sex21, '9') ALL". Without ALL the command would change the
// current record only.
std::string NotApplicableReplace(const std::vector<NotApplicableColumn>& columns) {
  std::string s;
  for (const NotApplicableColumn& c : columns) {
    s += (s.empty() ? "REPLACE " : ", ") + c.name + " WITH NVL(" + c.name + ", " + c.code + ")";
  }
  return s.empty() ? s : s + " ALL";
}

std::string NotApplicableReplace(const std::vector<ChosenVariable>& variables) {
  return NotApplicableReplace(NotApplicableColumns(variables));
}

YearCommands BuildYearCommands(const CrossSectionQuery& q, bool first_call,
                               const CommandInputs& in) {
  YearCommands y;
  const std::vector<TableGroup> groups = FormGroups(q);
  if (groups.empty()) return y;
  for (size_t k = 0; k < groups.size(); ++k) {
    GroupCommand g;
    for (const std::string& name : groups[k].tables) {
      // Only a table marked islong gets the year in its path; the others pass an empty one.
      g.tables.push_back(
          DataTable{DataTablePath(in.datadir, name, LinkOf(q, name).islong ? q.year : ""), name});
    }
    g.select = GroupSelect(q, groups[k], k + 1, in);
    g.target = TemporaryTable(k + 1);
    y.groups.push_back(std::move(g));
    y.temporary.push_back(TemporaryTable(k + 1));
  }
  y.index_keys = ChildKeys(LinkOf(q, q.control));
  y.joining = JoiningSelect(q, groups.size(), in);
  y.joined = TemporaryTable(groups.size() + 1);
  y.temporary.push_back(y.joined);
  y.not_applicable = NotApplicableColumns(q);
  // The labour summary is looked up even if no chosen variable comes from it, so a main-job query
  // fails here when its link is absent.
  if (q.main_job) {
    y.labrsumm =
        DataTable{DataTablePath(in.datadir, "labrsumm", LinkOf(q, "labrsumm").islong ? q.year : ""),
                  "labrsumm"};
    y.jobid_not_applicable = q.jobid_not_applicable;
  }
  y.final_select = FinalSelect(groups.size(), first_call, in);
  if (!first_call) {
    y.appended = TemporaryTable(groups.size() + 2);
    y.temporary.push_back(y.appended);
    y.append = AppendFrom(groups.size(), in);
  }
  return y;
}

}  // namespace velk::generation
