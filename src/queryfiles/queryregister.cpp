#include <string>
#include <string_view>

#include "engine/container/database.h"
#include "engine/fs/fs.h"
#include "engine/session/session.h"
#include "engine/value/cp1252.h"
#include "frame/guards.h"
#include "frame/messages.h"
#include "frame/program.h"
#include "frame/text.h"
#include "queryfiles/registry.h"

namespace velk::queryfiles {
namespace {

namespace fs = engine::fs;
using frame::AllTrim;

constexpr std::string_view kListTable = "tblQuerylist";
constexpr int kLineWidth = 254;

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         fs::EqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// A line of the engine's listing that names a table: its registered name and its file's path.
struct TableLine {
  std::string name;
  std::string path;  // program text
};

// Heading lines, blank lines and lines cut by the field's width do not end in a table file's
// extension, so they are no table lines.
std::optional<TableLine> ParseLine(std::string_view record) {
  std::string line = AllTrim(record);
  if (line.size() <= 4 || !(EndsWithNoCase(line, ".DBF") || EndsWithNoCase(line, ".SQR"))) {
    return std::nullopt;
  }
  size_t blank = line.find(' ');
  if (blank == std::string::npos) return std::nullopt;
  return TableLine{line.substr(0, blank), AllTrim(line.substr(blank + 1))};
}

// The listing holds the file system's spelling of each path; the program holds Windows-1252.
std::string ProgramText(const std::string& utf8) {
  return engine::Utf8ToCp1252(utf8).value_or(utf8);
}

struct Objects {
  fs::Path listing, empty_copy, list_table;
};

void RemoveObjects(engine::Session& s, engine::container::Database& db, const Objects& o) {
  fs::Delete(o.listing);
  fs::Delete(o.empty_copy);
  s.CloseFile(fs::Resolve(o.list_table));
  if (db.IsRegistered(kListTable)) db.Remove(kListTable, false);
  fs::Delete(o.list_table);
}

// Steps 4 to 8: the listing into tblQuerylist, and every missing table's registration removed.
void Check(frame::Program& p, engine::container::Database& db, const Objects& o) {
  engine::Session& s = p.session;
  db.WriteListing(o.listing);
  engine::WorkArea& list = s.CreateTableFile(
      o.list_table, {{.name = "cTablepath", .type = 'C', .width = kLineWidth}}, {}, &db);
  list.CopyTo(o.empty_copy);
  list.AppendFromText(o.listing);
  for (list.GoTop(); !list.Eof(); list.Skip()) {
    engine::Value v = list.Get("cTablepath");
    std::optional<TableLine> t = ParseLine(v.is_text() ? ProgramText(v.text()) : std::string());
    if (!t) continue;
    const fs::Path file = frame::ToPath(t->path);
    if (fs::FileExists(file)) continue;
    size_t cut = t->path.find_last_of("/\\");
    std::string dir = cut == std::string::npos ? std::string() : t->path.substr(0, cut + 1);
    if (dir.empty() || !fs::DirExists(frame::ToPath(dir))) {
      frame::dispmess(p, "W00007", dir);
      break;
    }
    // The engine removes a registration together with a file at its path; the empty copy stands
    // in for the missing table so that neither the registration nor a file is left behind.
    fs::Copy(o.empty_copy, file);
    db.Remove(t->name, true);
  }
  s.Close(list.alias());
}

}  // namespace

void queryregister(frame::Program& p) {
  engine::Session& s = p.session;
  const std::string db_before = s.database() != nullptr ? s.database()->name() : std::string();
  frame::recordcurrentdbf(p, "lnregarea", "lnregrecno", "lcregfilter");
  s.SetDatabase("queries");
  engine::container::Database& db = *s.database();
  const fs::Path querydir = frame::ToPath(p.g.gcQuerydir);
  const Objects o{.listing = querydir / "Registry.txt",
                  .empty_copy = querydir / "tmp3716.dbf",
                  .list_table = frame::ToPath(p.g.gcSystemdir) / "tblQuerylist.dbf"};
  try {
    RemoveObjects(s, db, o);
    Check(p, db, o);
    RemoveObjects(s, db, o);
  } catch (...) {
    // Leave no working object behind an error either; the error itself goes to the caller.
    try {
      RemoveObjects(s, db, o);
    } catch (...) {
    }
    frame::restorecurrentdbf(p, "lnregarea", "lnregrecno", "lcregfilter", "queryregister");
    s.SetDatabase(db_before);
    throw;
  }
  frame::restorecurrentdbf(p, "lnregarea", "lnregrecno", "lcregfilter", "queryregister");
  s.SetDatabase(db_before);
}

}  // namespace velk::queryfiles
