/*
 * Writes the query on screen to its set of table files and reads such a set back.
 * WriteQueryFileSet checks that the files are free, settles an interrupted change, and has the
 * writers fill staged files that take effect with SetChange's Commit. The readers each open one
 * file named by a global, return plain values and turn engine errors into QueryFileError through
 * Reading. ReadParameters and ReadVariables also add fields that a file lacks, which is why they
 * open it exclusively. Writers and readers must agree on what absence means: no restrictions or
 * sort-order file stands for no rows.
 */
#include "queryfiles/query_file_set.h"

#include <memory>
#include <optional>
#include <vector>

#include "engine/dbf/copy.h"
#include "engine/dbf/table.h"
#include "engine/error.h"
#include "engine/fs/file.h"
#include "engine/session/session.h"
#include "frame/rows.h"
#include "frame/text.h"
#include "queryfiles/set_change.h"

namespace velk::queryfiles {
namespace {

namespace fs = engine::fs;
namespace dbf = engine::dbf;
using engine::Value;

fs::Path PathOf(std::string_view text) { return fs::Resolve(frame::ToPath(text)); }
// The index belongs to the variables file and takes its name from the set: /q/age gives
// /q/agez.CDX.
fs::Path IndexPathOf(const frame::Globals& g) { return PathOf(g.gcquerytbl + "z.CDX"); }

// An existing file of the set must not be held by another opener: it is about to be replaced. A
// work area of this program on it is closed first. A file that is no table is simply replaced.
void RequireFree(frame::Program& p, const fs::Path& path) {
  if (!fs::FileExists(path)) return;
  // Needed before the probe below, because a work area of this program would itself make the
  // exclusive open fail.
  p.session.CloseFile(path);
  try {
    // Opened only as a probe: the returned table is not kept, so it is closed again at the end of
    // the statement.
    dbf::Table::Open(path, dbf::OpenMode::kExclusive);
  } catch (const engine::Error& e) {
    if (e.code() == engine::kFileInUse || e.code() == engine::kAccessDenied) throw;
  }
}

const dbf::Field& FieldOf(engine::WorkArea& a, std::string_view name) {
  return a.table().fields()[static_cast<size_t>(a.RequireField(name))];
}

// Does not carry over whether the field may be null; that stays at the default of FieldSpec.
dbf::FieldSpec SpecLike(const dbf::Field& f) {
  return {.name = f.name, .type = f.type, .width = f.width, .decimals = f.decimals};
}

// The visible records of a work area, in its order; the pointer is put back afterwards.
template <class Fn>
void ForEachVisible(engine::WorkArea& a, Fn fn) {
  // From Eof or Bof there is no record to return to, so the pointer then stays at the end.
  const uint32_t was = a.Eof() || a.Bof() ? 0 : a.Recno();
  for (a.GoTop(); !a.Eof(); a.Skip()) fn();
  if (was != 0) a.Go(was);
}

// Works on the visible records, so a year hidden by the filter on tblyear is not saved even if it
// is ticked. Only ticked years are written, each with lchosen true, the mark by which ReadYears
// selects them.
void WriteYears(engine::WorkArea& years, const fs::Path& to) {
  const dbf::FieldSpec fields[] = {{.name = "lchosen", .type = dbf::type::kLogical},
                                   SpecLike(FieldOf(years, "cyear"))};
  auto out = dbf::Table::Create(to, fields);
  ForEachVisible(years, [&] {
    if (!frame::LogicalOf(years, "lchosen")) return;
    const Value row[] = {Value::Logical(true), years.Get("cyear")};
    out->Append(row);
  });
}

void WriteVariables(frame::Program& p, engine::WorkArea& vars, const fs::Path& to,
                    const fs::Path& index) {
  const dbf::FieldSpec fields[] = {{.name = "lchosen", .type = dbf::type::kLogical},
                                   {.name = "lorderby", .type = dbf::type::kLogical},
                                   SpecLike(FieldOf(vars, "v_name")),
                                   SpecLike(FieldOf(vars, "nsequence"))};
  {
    // The inner block closes the new table before UseFile opens the same file exclusively for
    // indexing.
    auto out = dbf::Table::Create(to, fields);
    const std::vector<std::vector<Value>> rows = frame::ReadRows(vars, [](engine::WorkArea& a) {
      return std::vector<Value>{Value::Logical(frame::LogicalOf(a, "lchosen")),
                                Value::Logical(frame::LogicalOf(a, "lorderby")), a.Get("v_name"),
                                Value::Int(frame::IntOf(a, "nsequence"))};
    });
    for (const std::vector<Value>& row : rows) out->Append(row);
  }
  engine::Session& s = p.session;
  engine::WorkArea& saved =
      s.UseFile(to, {.mode = dbf::OpenMode::kExclusive, .alias = "savequerytbl", .select = false});
  // Copied because the area that owns the alias is gone once it is closed.
  const std::string alias = saved.alias();
  try {
    saved.IndexOn("v_name", "v_name", false, {}, true, index);
    // The v_name index is built in either case, the one on nsequence only when glSortvar is false.
    // Both go into the same index file.
    if (!p.g.glSortvar) saved.IndexOn("nsequence", "nsequence", false, {}, true, index);
    saved.FlushIndexes();
  } catch (...) {
    // Without this a failed index would leave the staged file open in a work area after the save
    // has ended.
    s.Close(alias);
    throw;
  }
  s.Close(alias);
}

void WriteParameters(frame::Program& p, const fs::Path& to) {
  const frame::Globals& g = p.g;
  {
    // The template supplies the fields and their order. Its block ends before the new file is
    // opened and filled.
    auto tmpl =
        dbf::Table::Open(fs::Resolve(p.systemdir() / "tblparms.dbf"), dbf::OpenMode::kReadOnly);
    dbf::CopyStructure(*tmpl, to);
  }
  auto out = dbf::Table::Open(to, dbf::OpenMode::kExclusive);
  std::vector<Value> row;
  // Values are matched to fields by name and pushed in field order, so the template's order may
  // change freely. A field not named here gets a blank, which keeps the row as long as the field
  // list.
  for (const dbf::Field& f : out->fields()) {
    auto is = [&](std::string_view name) { return fs::EqualsNoCase(f.name, name); };
    if (is("cunitanaly")) {
      // The unit is the one on whose record tblanaly stands now, not the one that is ticked, so
      // code that moves this pointer has to put it back.
      row.push_back(Value::Text(frame::TextOf(p.session.Area("tblanaly"), "cunitanno")));
    } else if (is("llong")) {
      row.push_back(Value::Logical(g.gllongitudinal));
    } else if (is("cWeight")) {
      // A null weight means "use the default weight"; a blank says the same where the field
      // cannot hold null.
      if (g.gcWeight != "default") {
        row.push_back(Value::Text(g.gcWeight));
      } else {
        row.push_back(f.nullable ? Value::Null() : dbf::BlankValue(f));
      }
    } else if (is("lSort")) {
      row.push_back(Value::Logical(g.glSortvar));
    } else if (is("lOutscope")) {
      row.push_back(Value::Logical(g.glOutofscope));
    } else if (is("cPanel")) {
      row.push_back(Value::Text(g.gcPanel));
    } else {
      row.push_back(dbf::BlankValue(f));
    }
  }
  out->Append(row);
}

// The rows of a restrictions or sort-order table not marked deleted, in record order, with all
// its fields; no file when the table has no row at all.
void WriteRows(engine::WorkArea& a, SetChange& change, const fs::Path& to) {
  // An older file must go as well, or its rows would come back at the next open; ReadRowsLike
  // takes a missing file as no rows. A table whose records are all marked deleted still gets a
  // file, which reads back as no rows too.
  if (a.RecCount() == 0) {
    change.Remove(to);
    return;
  }
  dbf::CopyTo(a.table(), change.Stage(to));
}

}  // namespace

void WriteQueryFileSet(frame::Program& p) {
  const frame::Globals& g = p.g;
  engine::Session& s = p.session;
  const fs::Path years_path = PathOf(g.gcyeartbl), vars_path = PathOf(g.gcvarbitbl),
                 index_path = IndexPathOf(g), where_path = PathOf(g.gcwheretbl),
                 ordby_path = PathOf(g.gcordbytbl), parm_path = PathOf(g.gcparmtbl);
  // All five tables are probed before anything is staged, so a file held elsewhere stops the save
  // while the set on disk is still whole.
  for (const fs::Path& f : {years_path, vars_path, where_path, ordby_path, parm_path}) {
    RequireFree(p, f);
  }

  // A change a crash interrupted is settled before this one begins.
  RecoverSet(PathOf(g.gcquerytbl));
  SetChange change(PathOf(g.gcquerytbl));
  // The writers get the path that Stage returns, not the final one. If one of them throws, Commit
  // is not reached.
  WriteYears(s.Area("tblyear"), change.Stage(years_path));
  // Staged in a statement of its own because C++ does not fix the order in which arguments are
  // evaluated. This way the table is staged before its index.
  const fs::Path vars_temp = change.Stage(vars_path);
  WriteVariables(p, s.Area("tblvarbi"), vars_temp, change.Stage(index_path));
  WriteRows(s.Area("tblwhere"), change, where_path);
  WriteRows(s.Area("tblordby"), change, ordby_path);
  WriteParameters(p, change.Stage(parm_path));
  change.Commit();
}

namespace {

// Whatever the engine says of a file being read becomes the file's fault, named with it.
template <class Fn>
auto Reading(const fs::Path& path, Fn fn) {
  // A QueryFileError already names its file and passes unchanged. Another engine error is given
  // the path here, so that ReadOrRefuse can tell the user which file failed.
  try {
    return fn();
  } catch (const QueryFileError&) {
    throw;
  } catch (const engine::Error& e) {
    throw QueryFileError(path.string(), e.what());
  }
}

bool TypeIn(char type, std::string_view types) {
  return types.find(type) != std::string_view::npos;
}

// The field `name` of a query file, of one of `types`; -1 when it is missing and not `required`.
int FieldOf(const dbf::Table& t, std::string_view name, std::string_view types, bool required) {
  const int i = t.FieldIndex(name);
  if (i < 0) {
    // Only absence is excused for an optional field. One that is present with the wrong type is
    // still a fault.
    if (!required) return -1;
    throw QueryFileError(t.path().string(), "the field " + std::string(name) + " is missing");
  }
  const dbf::Field& f = t.fields()[static_cast<size_t>(i)];
  if (!TypeIn(f.type, types)) {
    // The message names just the first accepted type: a numeric field where text is wanted reads
    // "has the type N instead of C".
    throw QueryFileError(t.path().string(), "the field " + std::string(name) + " has the type " +
                                                std::string(1, f.type) + " instead of " +
                                                std::string(1, types.front()));
  }
  return i;
}

// Table type letters accepted for each kind of value. The first one counts as the expected type in
// the messages of FieldOf, so the order matters.
constexpr std::string_view kText = "CV", kLogical = "L", kNumber = "NFIBY";

}  // namespace

QueryParameters ReadParameters(frame::Program& p) {
  const fs::Path path = PathOf(p.g.gcparmtbl);
  p.session.CloseFile(path);
  return Reading(path, [&] {
    // Exclusive, because AddFields may have to change the structure of the file.
    std::unique_ptr<dbf::Table> t = dbf::Table::Open(path, dbf::OpenMode::kExclusive);
    const int unit = FieldOf(*t, "cunitanaly", kText, true);
    const int llong = FieldOf(*t, "llong", kLogical, true);
    // Checks the types of the optional fields before any field is added, so a file with a wrong
    // type is refused without being altered. The positions are dropped here and looked up again
    // below.
    for (auto [name, types] : {std::pair{"cWeight", kText}, std::pair{"lSort", kLogical},
                               std::pair{"lOutscope", kLogical}, std::pair{"cPanel", kText}}) {
      FieldOf(*t, name, types, false);
    }
    if (t->RecordCount() == 0) throw QueryFileError(path.string(), "the file holds no record");
    std::vector<dbf::FieldSpec> missing;
    std::vector<Value> initial;
    // Collects only what the file lacks. The two lists grow together, so that each new field has
    // its starting value at the same position.
    auto add = [&](dbf::FieldSpec spec, Value value) {
      if (t->FieldIndex(spec.name) >= 0) return;
      missing.push_back(std::move(spec));
      initial.push_back(std::move(value));
    };
    add({.name = "cWeight", .type = dbf::type::kCharacter, .width = 8, .nullable = true},
        Value::Null());
    add({.name = "lSort", .type = dbf::type::kLogical}, Value::Logical(true));
    add({.name = "lOutscope", .type = dbf::type::kLogical}, Value::Logical(false));
    // "0" means that the time span is given in years, so ReadSavedQuery goes on to read the years
    // file for such a query.
    add({.name = "cPanel", .type = dbf::type::kCharacter, .width = 7}, Value::Text("0"));
    if (!missing.empty()) dbf::AddFields(t, missing, initial);

    // Only record 1 is read. The test for an empty file above makes sure that it exists.
    auto get = [&](int field) { return t->Get(1, field); };
    QueryParameters out;
    out.cunitanaly = frame::TextOf(get(unit));
    out.llong = frame::LogicalOf(get(llong));
    // Trimmed so that a weight field holding only blanks comes out empty, which Load turns into
    // "default".
    out.cWeight = frame::AllTrim(frame::TextOf(get(FieldOf(*t, "cWeight", kText, true))));
    out.lSort = frame::LogicalOf(get(FieldOf(*t, "lSort", kLogical, true)));
    out.lOutscope = frame::LogicalOf(get(FieldOf(*t, "lOutscope", kLogical, true)));
    out.cPanel = frame::TextOf(get(FieldOf(*t, "cPanel", kText, true)));
    return out;
  });
}

std::map<std::string, SavedVariable> ReadVariables(frame::Program& p) {
  const fs::Path path = PathOf(p.g.gcvarbitbl);
  p.session.CloseFile(path);
  return Reading(path, [&] {
    std::unique_ptr<dbf::Table> t = dbf::Table::Open(path, dbf::OpenMode::kExclusive);
    const int name = FieldOf(*t, "v_name", kText, true);
    const int chosen = FieldOf(*t, "lchosen", kLogical, false);
    const int orderby = FieldOf(*t, "lorderby", kLogical, false);
    // A file without nsequence gets the field with 0 in each record, so the loop below can read it
    // without a special case. Missing lchosen or lorderby fields are not added; they read as
    // false.
    if (FieldOf(*t, "nsequence", kNumber, false) < 0) {
      dbf::AddFields(t, {{.name = "nsequence", .type = dbf::type::kNumeric, .width = 3}},
                     {Value::Int(0)});
    }
    const int sequence = FieldOf(*t, "nsequence", kNumber, true);
    std::map<std::string, SavedVariable> out;
    for (uint32_t r = 1; r <= t->RecordCount(); ++r) {
      if (dbf::Table::IsDeleted(t->Record(r))) continue;
      SavedVariable v{.lchosen = chosen >= 0 && frame::LogicalOf(t->Get(r, chosen)),
                      .lorderby = orderby >= 0 && frame::LogicalOf(t->Get(r, orderby)),
                      .nsequence = frame::IntOf(t->Get(r, sequence))};
      // emplace does not overwrite, so the first record counts if a name occurs twice.
      out.emplace(frame::TextOf(t->Get(r, name)), v);
    }
    return out;
  });
}

std::vector<std::string> ReadYears(frame::Program& p) {
  const fs::Path path = PathOf(p.g.gcyeartbl);
  return Reading(path, [&] {
    std::unique_ptr<dbf::Table> t = dbf::Table::Open(path, dbf::OpenMode::kReadOnly);
    const int year = FieldOf(*t, "cyear", kText, true);
    const int chosen = FieldOf(*t, "lchosen", kLogical, false);
    std::vector<std::string> out;
    for (uint32_t r = 1; r <= t->RecordCount(); ++r) {
      if (dbf::Table::IsDeleted(t->Record(r))) continue;
      // In a file without lchosen each record that is not deleted counts as a chosen year. The
      // result keeps record order, which is also the order in which LoadYears lists unusable
      // years.
      if (chosen >= 0 && !frame::LogicalOf(t->Get(r, chosen))) continue;
      out.push_back(frame::TextOf(t->Get(r, year)));
    }
    return out;
  });
}

// Ignores case and surrounding blanks. An empty name is no survey weight, so callers that allow
// the default must test for it themselves.
bool IsSurveyWeight(frame::Program& p, std::string_view name) {
  const std::string wanted = frame::AllTrim(name);
  if (wanted.empty()) return false;
  dbf::Table& t = p.session.Area("tblwgt").table();
  const int weight = t.FieldIndex("weight");
  if (weight < 0) return false;
  for (uint32_t r = 1; r <= t.RecordCount(); ++r) {
    if (dbf::Table::IsDeleted(t.Record(r))) continue;
    if (fs::EqualsNoCase(frame::AllTrim(frame::TextOf(t.Get(r, weight))), wanted)) return true;
  }
  return false;
}

std::vector<std::vector<Value>> ReadRowsLike(frame::Program& p, const std::string& file,
                                             engine::WorkArea& like) {
  const fs::Path path = PathOf(file);
  std::vector<std::vector<Value>> rows;
  // No file means no rows, as WriteRows leaves it for an empty table.
  if (!fs::FileExists(path)) return rows;
  p.session.CloseFile(path);
  return Reading(path, [&] {
    std::unique_ptr<dbf::Table> t = dbf::Table::Open(path, dbf::OpenMode::kReadOnly);
    std::vector<int> from;
    for (const dbf::Field& f : like.table().fields()) {
      // The type must be exactly that of the live field; the wider choice of kText is not offered
      // here. Extra fields in the file are ignored.
      const int i = FieldOf(*t, f.name, std::string(1, f.type), true);
      const dbf::Field& have = t->fields()[static_cast<size_t>(i)];
      // The rows are later appended to the live table, so its fields must be able to hold them.
      // With a live width of 10, a saved width of 8 passes and 12 is refused.
      if (have.width > f.width || have.decimals > f.decimals) {
        throw QueryFileError(path.string(), "the field " + f.name + " is wider than " +
                                                std::to_string(f.width) + " characters");
      }
      // Gives for each live field its position in the file. If the file has cascdesc before cname
      // and the live table the reverse, from is {1, 0} and the rows come out in live order.
      from.push_back(i);
    }
    for (uint32_t r = 1; r <= t->RecordCount(); ++r) {
      if (dbf::Table::IsDeleted(t->Record(r))) continue;
      std::vector<Value> row;
      for (int i : from) row.push_back(t->Get(r, i));
      rows.push_back(std::move(row));
    }
    return rows;
  });
}

}  // namespace velk::queryfiles
