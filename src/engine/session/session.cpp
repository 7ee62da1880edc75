/*
 * Keeps the open tables in a map from work area number to WorkArea, and turns file names, aliases
 * and field references into entries of it. Opening and creating both resolve the name with
 * ResolveFile and end in Place, which checks the alias, closes what the area held and stores the
 * new one. Closing goes through CloseArea, which writes pending edits and undoes relations first.
 * Expressions reach fields through AreaContext, whose handles hold numbers and are looked up again
 * at each read. HoldBack adds an entry to held_ that redirects a table's name to a staging
 * directory until Publish or Abandon removes it.
 */
#include "engine/session/session.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "engine/error.h"
#include "engine/session/work_area_detail.h"

namespace velk::engine {
namespace {

using session_detail::kFieldsPerArea;

// ASCII letters, digits and underscores only, not starting with a digit: "_tmp1" passes,
// "1999data" and "my-table" do not. Place turns a false into an error.
bool ValidAlias(std::string_view a) {
  if (a.empty() || a.size() > 254) return false;
  auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (!alpha(a[0])) return false;
  return std::all_of(a.begin(), a.end(),
                     [&](char c) { return alpha(c) || (c >= '0' && c <= '9'); });
}

// A SELECT's joined tables, keys and result rows live in buffers of tens of megabytes, freed when
// it ends and asked for again by the next. Left to itself the C library hands each such buffer
// back to the kernel (a mapping of its own, or the top of the heap trimmed) and the next SELECT
// pays a page fault for every page of its new one. Up to this size they stay in the heap for
// reuse; the peak the process reaches stays about what it was.
void KeepLargeBuffersForReuse() {
#if defined(__GLIBC__)
  // The settings hold for the whole process, so the static initializer applies them once, when the
  // first session is constructed.
  static const bool once = [] {
    // 256 << 20 is 268435456 bytes, which still fits the int that mallopt takes.
    constexpr int kKept = 256 << 20;
    mallopt(M_MMAP_THRESHOLD, kKept);
    mallopt(M_TRIM_THRESHOLD, kKept);
    // The threads of a SELECT allocate little and reuse their buffers; in arenas of their own
    // they would each keep what they freed, and the peak would grow with the cores.
    mallopt(M_ARENA_MAX, 1);
    return true;
  }();
  (void)once;
#endif
}

// Changes only a to z ('a', 97, becomes 'A', 65). That is enough for aliases, which ValidAlias
// limits to ASCII.
std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return u;
}

// Works on the text of the path alone, so it also serves files that do not exist yet:
// "/d/x/../t.dbf" becomes "/d/t.dbf". Symbolic links are not followed.
fs::Path Normal(const fs::Path& p) { return std::filesystem::absolute(p).lexically_normal(); }

bool SamePath(const fs::Path& a, const fs::Path& b) {
  return fs::EqualsNoCase(Normal(a).string(), Normal(b).string());
}

}  // namespace

// Expressions of one work area: bare names are that area's fields, `alias.field` any open area's.
class AreaContext : public expr::Context {
 public:
  // A null `home` stands for whichever area is current at the time of a lookup. The session is
  // held by reference and must outlive the context.
  AreaContext(Session& s, WorkArea* home) : session_(s), home_(home) {}

  std::optional<expr::FieldHandle> FindField(std::string_view alias,
                                             std::string_view name) override {
    WorkArea* a = alias.empty() ? Home() : session_.Find(alias);
    if (a == nullptr) return std::nullopt;
    int f = a->FieldIndex(name);
    if (f < 0) return std::nullopt;
    // Packs area and field into one number: field 4 of area 2 is 2 * kFieldsPerArea + 4, and
    // division and remainder give back 2 and 4. This holds only while field indexes stay below
    // kFieldsPerArea.
    return a->number() * kFieldsPerArea + f;
  }
  bool HasAlias(std::string_view alias) override { return session_.Find(alias) != nullptr; }
  expr::FieldType TypeOf(expr::FieldHandle h) override {
    WorkArea& a = AreaOf(h);
    const ColumnInfo& c = a.columns()[static_cast<size_t>(h % kFieldsPerArea)];
    return {.type = c.type, .width = c.width, .decimals = c.decimals, .nullable = c.nullable};
  }
  void Read(expr::FieldHandle h, Value& out) override { AreaOf(h).Read(h % kFieldsPerArea, out); }
  bool ReadVariable(std::string_view name, Value& out) override {
    return session_.ReadVariable(name, out);
  }
  bool ExactComparison() override { return session_.exact(); }
  std::optional<expr::AreaHandle> FindArea(std::string_view alias) override {
    WorkArea* a = alias.empty() ? Home() : session_.Find(alias);
    if (a == nullptr) return std::nullopt;
    return a->number();
  }
  int64_t AreaState(expr::AreaHandle h, expr::AreaInfo what) override {
    // As in AreaOf, the home area is asked before the session's map, which may not hold it yet.
    WorkArea* a = home_ != nullptr && home_->number() == h ? home_ : session_.AreaNumber(h);
    if (a == nullptr) throw Error(kAliasNotFound, "Work area " + std::to_string(h) + " is closed");
    switch (what) {
      case expr::AreaInfo::kDeleted:
        return a->Deleted();
      case expr::AreaInfo::kRecNo:
        return a->Recno();
      case expr::AreaInfo::kRecCount:
        return a->RecCount();
      case expr::AreaInfo::kEof:
        return a->Eof();
      case expr::AreaInfo::kBof:
        return a->Bof();
      case expr::AreaInfo::kFound:
        return a->Found();
    }
    return 0;
  }

 private:
  // Evaluated at each call, so a context without a home follows Session::Select.
  WorkArea* Home() { return home_ ? home_ : session_.current(); }
  WorkArea& AreaOf(expr::FieldHandle h) {
    // The home area is asked first: its tags are built before it is placed in the session.
    if (home_ != nullptr && home_->number() == h / kFieldsPerArea) return *home_;
    WorkArea* a = session_.AreaNumber(h / kFieldsPerArea);
    // A handle names its area by number, not by pointer, so use after the area was closed ends in
    // this error instead of a dangling access.
    if (a == nullptr) {
      throw Error(kAliasNotFound,
                  "The table of work area " + std::to_string(h / kFieldsPerArea) + " is closed");
    }
    return *a;
  }

  Session& session_;
  WorkArea* home_;
};

Session::Session() : current_context_(std::make_unique<AreaContext>(*this, nullptr)) {
  KeepLargeBuffersForReuse();
}

// Members are destroyed in reverse order of declaration, which would take databases_ before
// areas_. Closing here lets the work areas go while the databases and contexts still exist.
Session::~Session() { CloseAll(); }

std::unique_ptr<expr::Context> Session::MakeContext(WorkArea* home) {
  return std::make_unique<AreaContext>(*this, home);
}

void Session::set_default_dir(const fs::Path& dir) { default_dir_ = fs::Resolve(dir); }

fs::Path Session::ResolvePath(std::string_view name, std::string_view default_ext) const {
  return ResolveFile(fs::FromText(name), default_ext);
}

fs::Path Session::ResolveFile(const fs::Path& file, std::string_view default_ext) const {
  fs::Path p = file.is_absolute() || default_dir_.empty() ? file : default_dir_ / file;
  // += appends without a separator, so "fill" becomes "fill.dbf"; a name that has an extension
  // keeps it.
  if (!p.has_extension() && !default_ext.empty()) p += std::string(default_ext);
  fs::Path resolved = fs::Resolve(p);
  // Compared last, once directory, extension and case are settled, so every spelling of a held
  // target leads to its staged file.
  for (const Held& h : held_) {
    if (SamePath(resolved, h.target)) return h.staged;
  }
  return resolved;
}

// --- tables built as a unit ---

void Session::HoldBack(const fs::Path& target, const fs::Path& staging) {
  // fs::Resolve rather than ResolveFile, which would turn the target of a standing hold into its
  // staged path.
  const fs::Path t = Normal(fs::Resolve(target));
  // Drops an earlier hold on the same target, so held_ has at most one entry per target.
  Abandon(t);
  Held h{.target = t, .staging = Normal(staging), .staged = {}};
  h.staged = h.staging / t.filename();
  fs::RemoveTreeQuietly(h.staging);  // what a killed run left
  fs::MakeDirs(h.staging);
  for (auto& d : databases_) d->HoldBack(h.staged, h.target);
  // Added last: names are redirected only once the staging directory exists and the databases know
  // of the hold. If a step above throws, no entry is left.
  held_.push_back(std::move(h));
}

std::vector<Session::Closed> Session::CloseAreasOn(const fs::Path& file) {
  std::vector<Closed> closed;
  for (auto& [number, area] : areas_) {
    if (!SamePath(area->table().path(), file)) continue;
    // CloseArea leaves current_ alone, but the flag is needed later, when Publish reopens the
    // areas and must select only the one that was current.
    closed.push_back({area->alias(), number, area->table().mode(), number == current_});
  }
  // A second pass, because CloseArea erases from areas_ and would invalidate the iterator of the
  // loop above.
  for (const Closed& c : closed) CloseArea(c.number);
  return closed;
}

bool Session::Publish(const fs::Path& target) {
  const fs::Path t = Normal(fs::Resolve(target));
  auto it = std::find_if(held_.begin(), held_.end(),
                         [&](const Held& h) { return SamePath(h.target, t); });
  if (it == held_.end()) return false;
  // Copied because the erase destroys the entry. The erase has to come before UseFile below, or
  // ResolveFile would still send the target to the staged path.
  const Held h = *it;
  held_.erase(it);
  // Whatever happens below, no database keeps the hold and the staging directory goes.
  auto end_hold = [&] {
    for (auto& d : databases_) d->Drop(h.staged);
    fs::RemoveTreeQuietly(h.staging);
  };
  std::vector<Closed> closed;
  bool built = false;
  try {
    CommitEdits();
    // The areas must let go of the staged file before it is renamed; what they were is kept for
    // reopening them on the target.
    closed = CloseAreasOn(h.staged);
    built = fs::FileExists(h.staged);
    if (built) {
      fs::DeleteTableFiles(h.target);
      // The memo and index files first, the table last: the table never stands under its name
      // without them.
      const std::string stem = h.target.stem().string();
      for (const fs::Entry& e : fs::List(h.staging, stem + ".*", fs::ListKind::kFiles)) {
        const fs::Path from = h.staging / e.name;
        // For a target fill.dbf the loop moves files such as fill.cdx and fill.fpt and passes over
        // fill.dbf itself, which follows after the loop.
        if (!SamePath(from, h.staged)) fs::Rename(from, h.target.parent_path() / e.name);
      }
      fs::Rename(h.staged, h.target);
      // Only after the last rename, so a registration is not released for a table that failed to
      // reach its place.
      for (auto& d : databases_) d->Release(h.staged);
    }
  } catch (...) {
    end_hold();
    throw;
  }
  end_hold();
  if (built) {
    for (const Closed& c : closed) {
      // Reopens under the old number and alias. An error here is raised with the table already in
      // place and the hold ended.
      UseFile(h.target, {.mode = c.mode, .alias = c.alias, .area = c.number, .select = c.current});
    }
  }
  return built;
}

// Does nothing when the target is not held, which lets HoldBack call it unconditionally.
void Session::Abandon(const fs::Path& target) noexcept {
  try {
    const fs::Path t = Normal(fs::Resolve(target));
    auto it = std::find_if(held_.begin(), held_.end(),
                           [&](const Held& h) { return SamePath(h.target, t); });
    if (it == held_.end()) return;
    const Held h = *it;
    held_.erase(it);
    for (auto& d : databases_) d->Drop(h.staged);
    try {
      CloseAreasOn(h.staged);
    } catch (...) {
      // The files go below whatever the areas did.
    }
    fs::RemoveTreeQuietly(h.staging);
  } catch (...) {
    // Nothing is left that the next hold of the table would not clear.
  }
}

bool Session::ReadVariable(std::string_view name, Value& out) const {
  // Without a resolver no variable exists, and `out` is left untouched.
  return variables_ && variables_(name, out);
}

void Session::CheckInterrupt() const {
  if (interrupt_ && interrupt_()) throw Error(kInterrupted, "Interrupted by the user");
}

// --- databases ---

container::Database& Session::CreateDatabase(std::string_view path) {
  return CreateDatabaseFile(fs::FromText(path));
}

container::Database& Session::CreateDatabaseFile(const fs::Path& file) {
  fs::Path p = ResolveFile(file, ".dbc");
  // Matches by base name, not by path: creating b/queries.dbc also closes an open a/queries.dbc.
  CloseDatabase(p.stem().string());
  databases_.push_back(container::Database::Create(p));
  // The vector holds unique_ptrs, so this raw pointer stays valid when the vector grows; only
  // closing that database ends it.
  current_db_ = databases_.back().get();
  return *current_db_;
}

container::Database& Session::OpenDatabase(std::string_view path) {
  return OpenDatabaseFile(fs::FromText(path));
}

container::Database& Session::OpenDatabaseFile(const fs::Path& file) {
  fs::Path p = ResolveFile(file, ".dbc");
  // Compares whole paths, so containers of the same name from different directories can be open
  // together. FindDatabase then returns the one opened first.
  for (auto& d : databases_) {
    if (fs::EqualsNoCase(d->path().string(), p.string())) {
      current_db_ = d.get();
      return *d;
    }
  }
  databases_.push_back(container::Database::Open(p));
  current_db_ = databases_.back().get();
  return *current_db_;
}

container::Database* Session::FindDatabase(std::string_view name) {
  for (auto& d : databases_) {
    if (fs::EqualsNoCase(d->name(), name)) return d.get();
  }
  return nullptr;
}

void Session::SetDatabase(std::string_view name) {
  if (name.empty()) {
    current_db_ = nullptr;
    return;
  }
  container::Database* d = FindDatabase(name);
  if (d == nullptr) throw Error(kFileNotFound, "Database " + std::string(name) + " is not open");
  current_db_ = d;
}

void Session::CloseDatabase(std::string_view name) {
  for (auto it = databases_.begin(); it != databases_.end(); ++it) {
    if (fs::EqualsNoCase((*it)->name(), name)) {
      // Cleared before the erase destroys the database, so current_db_ does not dangle.
      if (current_db_ == it->get()) current_db_ = nullptr;
      databases_.erase(it);
      return;
    }
  }
}

// --- work areas ---

int Session::LowestFreeArea() const {
  int n = 1;
  for (const auto& [num, area] : areas_) {
    if (num != n) break;
    ++n;
  }
  return n;
}

WorkArea& Session::Place(std::unique_ptr<dbf::Table> table,
                         std::optional<container::Registration> reg, std::string alias, int area,
                         bool select) {
  // Both alias checks come before CloseArea, so a refused alias leaves the table already open in
  // that area alone.
  if (!ValidAlias(alias)) {
    throw Error(kAliasNotFound, "No alias can be formed from the name '" + alias + "'");
  }
  int number = area > 0 ? area : LowestFreeArea();
  // The same alias is allowed when it belongs to the area about to be replaced: "fill" in area 2
  // can be reopened in area 2.
  if (WorkArea* other = Find(alias); other != nullptr && other->number() != number) {
    throw Error(kAliasInUse, "Alias name is already in use: " + alias);
  }
  CloseArea(number);
  auto wa =
      std::make_unique<WorkArea>(*this, number, std::move(alias), std::move(table), std::move(reg));
  WorkArea& ref = *wa;
  areas_[number] = std::move(wa);
  if (select) current_ = number;
  return ref;
}

WorkArea& Session::Use(std::string_view name, const OpenOptions& options) {
  std::string n(name);
  while (!n.empty() && n.back() == ' ') n.pop_back();
  // A name with a separator, dot or colon is taken as a file, so "fill" is first looked up in the
  // current database while "fill.dbf" is not.
  bool plain_name = n.find_first_of("/\\.:") == std::string::npos;
  if (plain_name && current_db_ != nullptr) {
    if (auto reg = current_db_->Find(n)) return OpenResolved(reg->path, reg, options);
  }
  return OpenResolved(ResolvePath(n), std::nullopt, options);
}

WorkArea& Session::UseFile(const fs::Path& file, const OpenOptions& options) {
  return OpenResolved(ResolveFile(file), std::nullopt, options);
}

// Reverses the packing done in AreaContext::FindField. `field` is set even when the result is
// null.
WorkArea* Session::FieldArea(expr::FieldHandle handle, int& field) {
  field = static_cast<int>(handle % kFieldsPerArea);
  return AreaNumber(static_cast<int>(handle / kFieldsPerArea));
}

void Session::CommitEdits() {
  for (auto& [n, a] : areas_) a->table().CommitEdit();
}

WorkArea& Session::OpenResolved(const fs::Path& path, std::optional<container::Registration> reg,
                                const OpenOptions& options) {
  CommitEdits();  // the file may be one of those open
  std::string alias = options.alias;
  if (alias.empty()) alias = reg ? reg->name : fs::StemText(path);
  dbf::OpenMode mode = options.mode.value_or(default_mode_);
  // Opened before Place closes what the area holds, so a failed open leaves that area as it was.
  auto table = dbf::Table::Open(path, mode);
  // Without a registration found by name, the open databases are asked by path, the first match
  // winning, and then the table itself. This is how a table opened by file name still gets its
  // registered column names.
  if (!reg) {
    for (auto& d : databases_) {
      reg = d->FindByPath(table->path());
      if (reg) break;
    }
    if (!reg) reg = container::RegistrationOf(*table);
  }
  return Place(std::move(table), std::move(reg), alias, options.area, options.select);
}

WorkArea& Session::CreateTable(std::string_view name, const std::vector<dbf::FieldSpec>& fields,
                               const std::vector<std::string>& defaults,
                               container::Database* database) {
  return CreateTableFile(fs::FromText(name), fields, defaults, database);
}

WorkArea& Session::CreateTableFile(const fs::Path& file, const std::vector<dbf::FieldSpec>& fields,
                                   const std::vector<std::string>& defaults,
                                   container::Database* database) {
  fs::Path path = ResolveFile(file);
  std::string alias = fs::StemText(path);
  CloseFile(path);
  // The alias may belong to a different file. Left open, it would make Place fail with kAliasInUse
  // after the new file had been created.
  if (WorkArea* a = Find(alias)) CloseArea(a->number());
  std::unique_ptr<dbf::Table> table;
  std::optional<container::Registration> reg;
  if (database != nullptr) {
    table = database->CreateTable(alias, path, fields, defaults);
    // By path: a held-back table's registration is kept aside, not listed under its name.
    reg = database->FindByPath(path);
  } else {
    for (size_t i = 0; i < fields.size(); ++i) {
      // `defaults` may be shorter than `fields`, and empty entries count as no default, so {"",
      // ""} is accepted for a free table. The check precedes creation, so a refusal leaves no new
      // file.
      if (i < defaults.size() && !defaults[i].empty()) {
        throw Error(kInvalidArgument,
                    "Column defaults need a table registered in a database: " + path.string());
      }
    }
    table = dbf::Table::Create(path, fields);
  }
  return Place(std::move(table), std::move(reg), alias, 0, true);
}

// A number with nothing open is ignored. current_ is not changed, so closing the current area
// makes current() null until something is opened or selected.
void Session::CloseArea(int number) {
  auto it = areas_.find(number);
  if (it == areas_.end()) return;
  WorkArea* closing = it->second.get();
  closing->table().CommitEdit();  // a failure is reported here, not lost in the destructor
  // Relations of other areas that lead to this one are removed before it is destroyed, or moving
  // their pointers would reach a work area that is gone.
  for (auto& [n, a] : areas_) {
    if (a.get() != closing) a->ClearRelation(closing->alias());
  }
  areas_.erase(it);
}

void Session::Close(std::string_view alias) {
  if (WorkArea* a = Find(alias)) CloseArea(a->number());
}

// Takes the first entry afresh each time, since CloseArea erases it from the map.
void Session::CloseAll() {
  while (!areas_.empty()) CloseArea(areas_.begin()->first);
}

void Session::CloseAllExcept(const std::vector<std::string>& keep) {
  // Numbers are gathered first because closing changes the map being walked.
  std::vector<int> doomed;
  for (auto& [n, a] : areas_) {
    std::string up = Upper(a->alias());
    bool kept =
        std::any_of(keep.begin(), keep.end(), [&](const std::string& k) { return Upper(k) == up; });
    if (!kept) doomed.push_back(n);
  }
  for (int n : doomed) CloseArea(n);
}

void Session::CloseFile(const fs::Path& path) {
  fs::Path want = fs::Resolve(path);
  for (auto& [n, a] : areas_) {
    if (fs::EqualsNoCase(a->table().path().string(), want.string())) {
      CloseArea(n);
      // The loop cannot go on, as CloseArea has erased the entry its iterator stands on.
      return;
    }
  }
}

// Place refuses an alias that another area holds, so the first match is the only one.
WorkArea* Session::Find(std::string_view alias) {
  for (auto& [n, a] : areas_) {
    if (fs::EqualsNoCase(a->alias(), alias)) return a.get();
  }
  return nullptr;
}

WorkArea& Session::Area(std::string_view alias) {
  WorkArea* a = Find(alias);
  if (a == nullptr) throw Error(kAliasNotFound, "Alias '" + std::string(alias) + "' is not found");
  return *a;
}

WorkArea* Session::AreaNumber(int number) {
  auto it = areas_.find(number);
  return it == areas_.end() ? nullptr : it->second.get();
}

std::vector<std::string> Session::Aliases() const {
  std::vector<std::string> out;
  for (const auto& [n, a] : areas_) out.push_back(a->alias());
  return out;
}

// Area throws for an unknown alias before the assignment, so the selection then stays as it was.
void Session::Select(std::string_view alias) { current_ = Area(alias).number(); }

void Session::Select(int number) {
  if (number < 0) throw Error(kInvalidArgument, "Invalid work area " + std::to_string(number));
  // The number need not have a table open: with areas 1 and 2 in use, 0 selects 3 and current() is
  // null.
  current_ = number == 0 ? LowestFreeArea() : number;
}

expr::Expression Session::Compile(std::string_view text, WorkArea* area) {
  // An area compiles against its own context, so bare names stay with it whatever is selected; the
  // shared context below resolves them in the current area.
  if (area != nullptr) return expr::Compile(text, *area->context_);
  return expr::Compile(text, *current_context_);
}

}  // namespace velk::engine
