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

namespace velk::queryfiles {
namespace {

namespace fs = engine::fs;
namespace dbf = engine::dbf;
using engine::Value;

// Files written beside their places under temporary names (".~" before the file's name, so that
// no structural index of the temporary table can be mistaken for another file) and renamed over
// them by Commit. Whatever is still staged when the staging ends is removed.
class Staging {
 public:
  Staging() = default;
  Staging(const Staging&) = delete;
  Staging& operator=(const Staging&) = delete;
  ~Staging() {
    for (const File& f : files_) fs::RemoveQuietly(f.temp);
  }

  // The temporary path standing for `target` until Commit.
  fs::Path Add(const fs::Path& target) {
    const fs::Path place = fs::Resolve(target);
    fs::Path temp = place;
    temp.replace_filename(".~" + place.filename().string());
    fs::RemoveQuietly(temp);
    files_.push_back({place, temp});
    return temp;
  }

  void Commit() {
    while (!files_.empty()) {
      fs::ReplaceFile(files_.front().temp, files_.front().place);
      files_.erase(files_.begin());
    }
  }

 private:
  struct File {
    fs::Path place, temp;
  };
  std::vector<File> files_;
};

fs::Path PathOf(std::string_view text) { return fs::Resolve(frame::ToPath(text)); }
fs::Path IndexPathOf(const frame::Globals& g) { return PathOf(g.gcquerytbl + "z.CDX"); }

// An existing file of the set must not be held by another opener: it is about to be replaced. A
// work area of this program on it is closed first. A file that is no table is simply replaced.
void RequireFree(frame::Program& p, const fs::Path& path) {
  if (!fs::FileExists(path)) return;
  p.session.CloseFile(path);
  try {
    dbf::Table::Open(path, dbf::OpenMode::kExclusive);
  } catch (const engine::Error& e) {
    if (e.code() == engine::kFileInUse || e.code() == engine::kAccessDenied) throw;
  }
}

const dbf::Field& FieldOf(engine::WorkArea& a, std::string_view name) {
  return a.table().fields()[static_cast<size_t>(a.RequireField(name))];
}

dbf::FieldSpec SpecLike(const dbf::Field& f) {
  return {.name = f.name, .type = f.type, .width = f.width, .decimals = f.decimals};
}

// The visible records of a work area, in its order; the pointer is put back afterwards.
template <class Fn>
void ForEachVisible(engine::WorkArea& a, Fn fn) {
  const uint32_t was = a.Eof() || a.Bof() ? 0 : a.Recno();
  for (a.GoTop(); !a.Eof(); a.Skip()) fn();
  if (was != 0) a.Go(was);
}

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
    auto out = dbf::Table::Create(to, fields);
    const std::vector<std::vector<Value>> rows = frame::ReadRows(vars, [](engine::WorkArea& a) {
      return std::vector<Value>{Value::Logical(frame::LogicalOf(a, "lchosen")),
                                Value::Logical(frame::LogicalOf(a, "lorderby")), a.Get("v_name"),
                                Value::Int(frame::IntOf(a, "nsequence"))};
    });
    for (const std::vector<Value>& row : rows) out->Append(row);
  }
  engine::Session& s = p.session;
  engine::WorkArea& saved = s.Use(
      to.string(), {.mode = dbf::OpenMode::kExclusive, .alias = "savequerytbl", .select = false});
  const std::string alias = saved.alias();
  try {
    saved.IndexOn("v_name", "v_name", false, {}, true, index);
    if (!p.g.glSortvar) saved.IndexOn("nsequence", "nsequence", false, {}, true, index);
    saved.FlushIndexes();
  } catch (...) {
    s.Close(alias);
    throw;
  }
  s.Close(alias);
}

void WriteParameters(frame::Program& p, const fs::Path& to) {
  const frame::Globals& g = p.g;
  {
    auto tmpl =
        dbf::Table::Open(fs::Resolve(p.systemdir() / "tblparms.dbf"), dbf::OpenMode::kReadOnly);
    dbf::CopyStructure(*tmpl, to);
  }
  auto out = dbf::Table::Open(to, dbf::OpenMode::kExclusive);
  std::vector<Value> row;
  for (const dbf::Field& f : out->fields()) {
    auto is = [&](std::string_view name) { return fs::EqualsNoCase(f.name, name); };
    if (is("cunitanaly")) {
      row.push_back(Value::Text(frame::TextOf(p.session.Area("tblanaly"), "cunitanno")));
    } else if (is("llong")) {
      row.push_back(Value::Logical(g.gllongitudinal));
    } else if (is("cWeight")) {
      // A null weight means "use the default weight".
      row.push_back(g.gcWeight == "default" ? Value::Null() : Value::Text(g.gcWeight));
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
// its fields; false when the table has no row at all (no file then).
bool WriteRows(engine::WorkArea& a, Staging& staging, const fs::Path& to) {
  if (a.RecCount() == 0) return false;
  dbf::CopyTo(a.table(), staging.Add(to));
  return true;
}

}  // namespace

void WriteQueryFileSet(frame::Program& p) {
  const frame::Globals& g = p.g;
  engine::Session& s = p.session;
  const fs::Path years_path = PathOf(g.gcyeartbl), vars_path = PathOf(g.gcvarbitbl),
                 index_path = IndexPathOf(g), where_path = PathOf(g.gcwheretbl),
                 ordby_path = PathOf(g.gcordbytbl), parm_path = PathOf(g.gcparmtbl);
  for (const fs::Path& f : {years_path, vars_path, where_path, ordby_path, parm_path}) {
    RequireFree(p, f);
  }

  Staging staging;
  WriteYears(s.Area("tblyear"), staging.Add(years_path));
  const fs::Path vars_temp = staging.Add(vars_path);
  WriteVariables(p, s.Area("tblvarbi"), vars_temp, staging.Add(index_path));
  const bool has_where = WriteRows(s.Area("tblwhere"), staging, where_path);
  const bool has_ordby = WriteRows(s.Area("tblordby"), staging, ordby_path);
  WriteParameters(p, staging.Add(parm_path));
  staging.Commit();
  if (!has_where) fs::Delete(where_path);
  if (!has_ordby) fs::Delete(ordby_path);
}

QueryParameters ReadParameters(frame::Program& p) {
  const fs::Path path = PathOf(p.g.gcparmtbl);
  p.session.CloseFile(path);
  std::unique_ptr<dbf::Table> t = dbf::Table::Open(path, dbf::OpenMode::kExclusive);
  std::vector<dbf::FieldSpec> missing;
  std::vector<Value> initial;
  auto add = [&](dbf::FieldSpec spec, Value value) {
    if (t->FieldIndex(spec.name) >= 0) return;
    missing.push_back(std::move(spec));
    initial.push_back(std::move(value));
  };
  add({.name = "cWeight", .type = dbf::type::kCharacter, .width = 8, .nullable = true},
      Value::Null());
  add({.name = "lSort", .type = dbf::type::kLogical}, Value::Logical(true));
  add({.name = "lOutscope", .type = dbf::type::kLogical}, Value::Logical(false));
  add({.name = "cPanel", .type = dbf::type::kCharacter, .width = 7}, Value::Text("0"));
  if (!missing.empty()) dbf::AddFields(t, missing, initial);

  QueryParameters out;
  if (t->RecordCount() == 0) return out;
  auto get = [&](std::string_view name) { return t->Get(1, t->FieldIndex(name)); };
  out.cunitanaly = frame::TextOf(get("cunitanaly"));
  out.llong = frame::LogicalOf(get("llong"));
  out.cWeight = frame::AllTrim(frame::TextOf(get("cWeight")));
  out.lSort = frame::LogicalOf(get("lSort"));
  out.lOutscope = frame::LogicalOf(get("lOutscope"));
  out.cPanel = frame::TextOf(get("cPanel"));
  return out;
}

std::map<std::string, SavedVariable> ReadVariables(frame::Program& p) {
  const fs::Path path = PathOf(p.g.gcvarbitbl);
  p.session.CloseFile(path);
  std::unique_ptr<dbf::Table> t = dbf::Table::Open(path, dbf::OpenMode::kExclusive);
  if (t->FieldIndex("nsequence") < 0) {
    dbf::AddFields(t, {{.name = "nsequence", .type = dbf::type::kNumeric, .width = 3}},
                   {Value::Int(0)});
  }
  const int name = t->FieldIndex("v_name"), chosen = t->FieldIndex("lchosen"),
            orderby = t->FieldIndex("lorderby"), sequence = t->FieldIndex("nsequence");
  std::map<std::string, SavedVariable> out;
  for (uint32_t r = 1; r <= t->RecordCount(); ++r) {
    if (dbf::Table::IsDeleted(t->Record(r)) || name < 0) continue;
    SavedVariable v{.lchosen = chosen >= 0 && frame::LogicalOf(t->Get(r, chosen)),
                    .lorderby = orderby >= 0 && frame::LogicalOf(t->Get(r, orderby)),
                    .nsequence = frame::IntOf(t->Get(r, sequence))};
    out.emplace(frame::TextOf(t->Get(r, name)), v);
  }
  return out;
}

std::vector<std::string> ReadYears(frame::Program& p) {
  const fs::Path path = PathOf(p.g.gcyeartbl);
  std::unique_ptr<dbf::Table> t = dbf::Table::Open(path, dbf::OpenMode::kReadOnly);
  const int year = t->FieldIndex("cyear"), chosen = t->FieldIndex("lchosen");
  std::vector<std::string> out;
  if (year < 0) return out;
  for (uint32_t r = 1; r <= t->RecordCount(); ++r) {
    if (dbf::Table::IsDeleted(t->Record(r))) continue;
    if (chosen >= 0 && !frame::LogicalOf(t->Get(r, chosen))) continue;
    out.push_back(frame::TextOf(t->Get(r, year)));
  }
  return out;
}

}  // namespace velk::queryfiles
