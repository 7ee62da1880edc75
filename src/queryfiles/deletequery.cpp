#include "queryfiles/deletequery.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "engine/container/database.h"
#include "engine/fs/fs.h"
#include "frame/line_writers.h"
#include "frame/messages.h"
#include "frame/text.h"

namespace velk::queryfiles {
namespace {

namespace fs = engine::fs;

// Whether two paths name the same place, whether or not a file is there: the same directory on disk
// and the same file name without regard to case.
bool SamePlace(const fs::Path& a, const fs::Path& b) {
  std::error_code ec;
  const fs::Path ra = fs::Resolve(a), rb = fs::Resolve(b);
  if (std::filesystem::equivalent(ra, rb, ec) && !ec) return true;
  ec.clear();
  const bool same_dir = std::filesystem::equivalent(ra.parent_path(), rb.parent_path(), ec);
  return !ec && same_dir && fs::EqualsNoCase(ra.filename().string(), rb.filename().string());
}

// The registration of the query's own result table, if queries holds one.
std::optional<engine::container::Registration> OwnRegistration(engine::container::Database& db,
                                                               const std::string& name,
                                                               const std::string& querytbl) {
  std::optional<engine::container::Registration> reg = db.Find(name);
  if (!reg) return std::nullopt;
  for (std::string_view ending : {".DBF", ".SQR"}) {
    if (SamePlace(reg->path, frame::ToPath(querytbl + std::string(ending)))) return reg;
  }
  return std::nullopt;
}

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
  std::optional<engine::container::Registration> reg =
      OwnRegistration(db, frame::TRIMFILENAME(p.g.gcnewquery), querytbl);
  if (!reg) {
    frame::dispmess(p, "Q00008");
    if (p.g.gndispcode != frame::kAnswerYes) return 0;
  }
  int count = 0;
  for (size_t i = 0; i < kDeletedEndings.size(); ++i) {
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
    const int count = p.g.gcnewquery.empty() ? 0 : DeleteOne(p);
    frame::dispmess(p, count == 0 ? "Q00006" : "Q00007");
    if (p.g.gndispcode == frame::kAnswerNo) break;
  }
}

}  // namespace velk::queryfiles
