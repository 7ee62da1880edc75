/*
 * Deletes saved queries in a loop, one dialog choice per pass. The loop hands the chosen query
 * over in the program's globals, and a pass returns its count of deleted files, which selects the
 * closing question. Two guards around the loop restore the current database and the query names on
 * every exit, exceptions included.
 */
#include "queryfiles/deletequery.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "engine/container/database.h"
#include "engine/fs/fs.h"
#include "frame/line_writers.h"
#include "frame/messages.h"
#include "frame/own_result.h"
#include "frame/text.h"

namespace velk::queryfiles {
namespace {

namespace fs = engine::fs;

// The database that was current, made current again however the command ends.
class KeepDatabase {
 public:
  explicit KeepDatabase(engine::Session& s)
      : s_(s), name_(s.database() != nullptr ? s.database()->name() : std::string()) {}
  ~KeepDatabase() { s_.SetDatabase(name_); }
  KeepDatabase(const KeepDatabase&) = delete;
  KeepDatabase& operator=(const KeepDatabase&) = delete;

 private:
  engine::Session& s_;
  std::string name_;
};

// One pass after the dialog: how many files were deleted.
int DeleteOne(frame::Program& p) {
  engine::Session& s = p.session;
  s.SetDatabase("queries");
  engine::container::Database& db = *s.database();
  const std::string querytbl = p.g.gcquerytbl;
  std::optional<engine::container::Registration> reg = frame::OwnRegistration(
      db, frame::TRIMFILENAME(p.g.gcnewquery), frame::OwnResultFiles(querytbl));
  if (!reg) {
    frame::dispmess(p, "Q00008");
    if (p.g.gndispcode != frame::kAnswerYes) return 0;
  }
  int count = 0;
  for (size_t i = 0; i < kDeletedEndings.size(); ++i) {
    // Index 12 is ".SQR", with ".DBF" after it, so the table is closed and unregistered before
    // either possible result file is deleted.
    if (i == kDeletedBeforeRegistration && reg) {
      s.CloseFile(fs::Resolve(reg->path));
      db.Remove(reg->name, false);
    }
    if (fs::Delete(frame::ToPath(querytbl + std::string(kDeletedEndings[i])))) ++count;
  }
  return count;
}

}  // namespace

void deletequery(frame::Program& p, const QueryDialog& dialog) {
  KeepDatabase keep_db(p.session);
  KeepQueryNames keep(p);
  for (;;) {
    dialog(p, "delete");
    // A cancelled dialog leaves the name empty and counts as 0, which leads to Q00006.
    const int count = p.g.gcnewquery.empty() ? 0 : DeleteOne(p);
    frame::dispmess(p, count == 0 ? "Q00006" : "Q00007");
    // This tests the answer to the question just shown; an earlier No to Q00008 has been replaced
    // by then.
    if (p.g.gndispcode == frame::kAnswerNo) break;
  }
}

}  // namespace velk::queryfiles
