/*
 * Lets the user pick result table files until one is removed or the dialog is cancelled, with
 * `queries` as the current database meanwhile. A pick passes three tests in turn, and a failed one
 * shows its message and asks again. Only a pick that passes them closes the table, drops it from
 * the registry with its files and ends the loop.
 */
#include <filesystem>
#include <system_error>

#include "engine/container/database.h"
#include "engine/fs/fs.h"
#include "engine/session/session.h"
#include "frame/line_writers.h"
#include "frame/messages.h"
#include "frame/program.h"
#include "frame/text.h"
#include "queryfiles/registry.h"

namespace velk::queryfiles {
namespace {

namespace fs = engine::fs;

// Compares the last three characters after trailing blanks are dropped, ignoring case:
// "RESULT1.DBF " gives "DBF" and passes.
bool IsResultTableName(std::string_view path) {
  std::string text = frame::RTrim(path);
  // With fewer than three characters the subtraction below would wrap around and substr would
  // throw.
  if (text.size() < 3) return false;
  std::string_view tail = std::string_view(text).substr(text.size() - 3);
  return fs::EqualsNoCase(tail, "DBF") || fs::EqualsNoCase(tail, "SQR");
}

}  // namespace

void removetable(frame::Program& p) {
  engine::Session& s = p.session;
  const std::string db_before = s.database() != nullptr ? s.database()->name() : std::string();
  s.SetDatabase("queries");
  engine::container::Database& db = *s.database();
  for (;;) {
    std::optional<std::string> chosen =
        p.screen.GetFile({.title = std::string(p.InLanguage("Remove Table", "Supprimer une table")),
                          .prompt = "Delete table: ",
                          .button = "Delete",
                          .start_dir = p.g.gcQuerydir,
                          .types = {"dbf", "sqr"},
                          .must_exist = true});
    if (!chosen) break;
    const fs::Path file = frame::ToPath(*chosen);
    if (!fs::FileExists(file)) {
      frame::dispmess(p, "I00033");
      continue;
    }
    if (!IsResultTableName(*chosen)) {
      frame::dispmess(p, "I00031");
      continue;
    }
    // The registration is found by the file's name alone; only when it is the very file picked
    // may its file be deleted, else a same-named table elsewhere would be lost.
    std::optional<engine::container::Registration> reg = db.Find(frame::TRIMFILENAME(*chosen));
    // The test for a found registration must come first, as reg->path may not be read without one.
    if (!reg || !fs::SameFile(reg->path, file)) {
      frame::dispmess(p, "I00029");
      continue;
    }
    // An open table has to be closed before its files are deleted.
    s.CloseFile(fs::Resolve(reg->path));
    db.Remove(reg->name, true);
    frame::dispmess(p, "I00034", *chosen);
    break;
  }
  s.SetDatabase(db_before);
}

}  // namespace velk::queryfiles
