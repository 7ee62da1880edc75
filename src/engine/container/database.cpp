/*
 * Keeps a registry of tables as rows in a dBase container file, mirrored in memory by entries_.
 * Open checks the column layout and Load rebuilds the mirror; from then on lookups read only
 * memory, while Add and Remove change the rows and the mirror together. Each entry remembers its
 * row numbers, so a removal can mark exactly those rows deleted. Creating a table runs Prepare,
 * then the file creation, then Add. A second list, held_, sits in front of this: Add and
 * FindByPath consult it first, so a table still at its staging path stays out of the container
 * until Release passes its registration back through Add.
 */
#include "engine/container/database.h"

#include "engine/error.h"
#include "engine/fs/text_file.h"

namespace velk::engine::container {
namespace {

// Purely textual: a relative path is taken from the current directory, and `.` and `..` are
// folded, so two spellings of one path compare equal.
fs::Path Normal(const fs::Path& p) { return std::filesystem::absolute(p).lexically_normal(); }

// Columns of the container table; docs/formats/container.md.
enum Col { kObjType, kObjName, kParent, kShortName, kFieldPos, kPath, kDefault };
// Load compares these exactly, case included, and both fill the five characters of objtype.
constexpr std::string_view kTableRow = "Table";
constexpr std::string_view kFieldRow = "Field";
// Equals the width of objname and parent in ContainerFields; raising it alone would let names
// through that do not fit the columns.
constexpr size_t kMaxLongName = 128;

// The order must match Col, because Load reads columns by those indexes and Add appends its values
// in the same order. Open also refuses a file whose column names or count differ from this list.
std::vector<dbf::FieldSpec> ContainerFields() {
  return {
      {.name = "objtype", .type = 'C', .width = 5},
      {.name = "objname", .type = 'C', .width = 128},
      {.name = "parent", .type = 'C', .width = 128},
      {.name = "shortname", .type = 'C', .width = 10},
      {.name = "fieldpos", .type = 'N', .width = 3},
      {.name = "path", .type = 'M'},
      {.name = "defaultexp", .type = 'M'},
  };
}

// A path as the container stores it: Windows-1252 text with `/` separators, read back through
// fs::FromText.
std::string StoredText(const fs::Path& p) {
  std::optional<std::string> text = fs::ToText(p);
  if (!text) {
    throw Error(
        kInvalidArgument,
        "The path holds a character outside Windows-1252 and cannot be stored: " + p.string());
  }
  return *text;
}

// Strips the blanks that pad a fixed-width field. Only trailing blanks go; a text of blanks alone
// finds no last character and becomes empty.
std::string Trim(std::string s) {
  size_t e = s.find_last_not_of(' ');
  s.erase(e == std::string::npos ? 0 : e + 1);
  return s;
}

// Changes ASCII letters only; accented characters of a single-byte code page pass through as they
// are.
std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return u;
}

// Accepts 1 to 128 characters: an ASCII letter or underscore first, then letters, digits and
// underscores. `_x1` passes, `1x` does not.
bool ValidLongName(std::string_view n) {
  if (n.empty() || n.size() > kMaxLongName) return false;
  auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (!alpha(n[0])) return false;
  for (char c : n) {
    if (!alpha(c) && !(c >= '0' && c <= '9')) return false;
  }
  return true;
}

// Appends rather than replaces: `main` becomes `main.dbc`, while `main.old` already has an
// extension and is left alone.
fs::Path WithDefaultExtension(const fs::Path& p, const char* ext) {
  if (p.has_extension()) return p;
  fs::Path q = p;
  q += ext;
  return q;
}

}  // namespace

// Columns are tried in order, each by long and then short name, so the first column that matches
// either way wins.
int Registration::ColumnIndex(std::string_view n) const {
  for (size_t i = 0; i < columns.size(); ++i) {
    if (fs::EqualsNoCase(columns[i].long_name, n) || fs::EqualsNoCase(columns[i].short_name, n)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

std::unique_ptr<Database> Database::Create(const fs::Path& path) {
  // The constructor is private, which std::make_unique could not reach.
  std::unique_ptr<Database> db(new Database());
  db->path_ = fs::Resolve(WithDefaultExtension(path, ".dbc"));
  db->name_ = db->path_.stem().string();
  // The handle from creation is closed at once, so that the shared open on the next line does not
  // meet a file still held by it.
  dbf::Table::Create(db->path_, ContainerFields()).reset();
  db->table_ = dbf::Table::Open(db->path_, dbf::OpenMode::kShared);
  return db;
}

std::unique_ptr<Database> Database::Open(const fs::Path& path) {
  std::unique_ptr<Database> db(new Database());
  db->path_ = fs::Resolve(WithDefaultExtension(path, ".dbc"));
  db->name_ = db->path_.stem().string();
  db->table_ = dbf::Table::Open(db->path_, dbf::OpenMode::kShared);
  const auto& f = db->table_->fields();
  const auto want = ContainerFields();
  bool ok = f.size() == want.size();
  // Names are compared by position, without regard to case; types and widths are not checked. The
  // loop stops at the first mismatch, and the count test before it keeps want[i] in range.
  for (size_t i = 0; ok && i < f.size(); ++i) ok = fs::EqualsNoCase(f[i].name, want[i].name);
  if (!ok) {
    throw Error(kNotATable, "Not a database container: " + db->path_.string());
  }
  db->Load();
  return db;
}

// Rebuilds entries_ in one pass over the rows. A field row is attached to a table row already
// read, so table rows must come before their field rows, as Add writes them. Column order follows
// row order; fieldpos is not consulted.
void Database::Load() {
  entries_.clear();
  Value v;
  // Record numbers start at 1, and the same numbers are kept in Entry::records for SetDeleted.
  for (uint32_t r = 1; r <= table_->RecordCount(); ++r) {
    std::string_view rec = table_->Record(r);
    if (dbf::Table::IsDeleted(rec)) continue;
    table_->Get(rec, kObjType, v);
    std::string type = Trim(v.text());
    table_->Get(rec, kObjName, v);
    std::string name = Trim(v.text());
    if (type == kTableRow) {
      table_->Get(rec, kPath, v);
      Entry e;
      e.reg.name = name;
      e.reg.path = AbsolutePath(v.text());
      e.records.push_back(r);
      entries_.push_back(std::move(e));
    } else if (type == kFieldRow) {
      table_->Get(rec, kParent, v);
      std::string parent = Trim(v.text());
      Entry* owner = nullptr;
      for (Entry& e : entries_) {
        if (fs::EqualsNoCase(e.reg.name, parent)) owner = &e;
      }
      if (owner == nullptr) continue;  // a field row without its table row is ignored
      Column c;
      c.long_name = name;
      c.short_name = Trim(table_->Get(r, kShortName).text());
      table_->Get(table_->Record(r), kDefault, v);
      c.default_expr = v.text();
      owner->reg.columns.push_back(std::move(c));
      owner->records.push_back(r);
    }
  }
}

// With the container in `/app/data`, `/app/data/sub/t.dbf` is stored as `sub/t.dbf`.
// `/app/other/t.dbf` would need a leading `..`, so its absolute path is stored. The relative path
// is empty when none exists, for example across Windows drives, and the absolute one is used then
// too.
std::string Database::StoredPath(const fs::Path& p) const {
  fs::Path abs = std::filesystem::absolute(p).lexically_normal();
  fs::Path base = std::filesystem::absolute(path_.parent_path()).lexically_normal();
  fs::Path rel = abs.lexically_relative(base);
  return StoredText(!rel.empty() && *rel.begin() != ".." ? rel : abs);
}

// The inverse of StoredPath: a relative path is joined to the container's present directory, not
// to the current directory.
fs::Path Database::AbsolutePath(std::string_view stored) const {
  fs::Path p = fs::FromText(stored);
  if (p.is_absolute()) return p;
  return (std::filesystem::absolute(path_.parent_path()) / p).lexically_normal();
}

bool Database::IsRegistered(std::string_view n) const { return Find(n).has_value(); }

std::optional<Registration> Database::Find(std::string_view n) const {
  std::string want = Trim(std::string(n));
  for (const Entry& e : entries_) {
    if (fs::EqualsNoCase(e.reg.name, want)) return e.reg;
  }
  return std::nullopt;
}

std::optional<Registration> Database::FindByPath(const fs::Path& table_path) const {
  // A staged table has no entry in entries_, so the holds are searched first. A hold whose table
  // has not been added yet yields nullopt here.
  if (const size_t h = HeldAt(fs::Resolve(table_path)); h < held_.size()) return held_[h].reg;
  fs::Path want = std::filesystem::absolute(fs::Resolve(table_path)).lexically_normal();
  for (const Entry& e : entries_) {
    fs::Path have = std::filesystem::absolute(fs::Resolve(e.reg.path)).lexically_normal();
    if (fs::EqualsNoCase(have.string(), want.string())) return e.reg;
  }
  return std::nullopt;
}

std::vector<Registration> Database::List() const {
  std::vector<Registration> out;
  for (const Entry& e : entries_) out.push_back(e.reg);
  return out;
}

// Both name checks run before anything changes, so a rejected registration leaves the previous one
// of that name intact.
void Database::Add(const Registration& r) {
  if (!ValidLongName(r.name)) {
    throw Error(kInvalidArgument, "Invalid table name '" + r.name + "' for database " + name_);
  }
  for (const Column& c : r.columns) {
    if (!ValidLongName(c.long_name)) {
      throw Error(kInvalidFieldName,
                  "Invalid field name '" + c.long_name + "' for table " + r.name);
    }
  }
  // Comes before Remove, so a registered table of the same name keeps its rows until the held one
  // is released.
  if (const size_t h = HeldAt(r.path); h < held_.size()) {
    held_[h].reg = r;
    return;
  }
  Remove(r.name, false);
  Entry e;
  e.reg = r;
  e.reg.path = std::filesystem::absolute(r.path).lexically_normal();
  // The table row goes in ahead of its field rows, since Load skips a field row whose table it has
  // not met.
  e.records.push_back(table_->Append(std::vector<Value>{
      Value::Text(kTableRow), Value::Text(r.name), Value::Text(""), Value::Text(""), Value::Int(0),
      Value::Text(StoredPath(r.path)), Value::Text("")}));
  int pos = 1;
  for (const Column& c : r.columns) {
    e.records.push_back(table_->Append(
        std::vector<Value>{Value::Text(kFieldRow), Value::Text(c.long_name), Value::Text(r.name),
                           Value::Text(c.short_name), Value::Int(pos++), Value::Text(""),
                           Value::Text(c.default_expr)}));
  }
  entries_.push_back(std::move(e));
}

bool Database::Remove(std::string_view n, bool delete_file) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (!fs::EqualsNoCase(it->reg.name, Trim(std::string(n)))) continue;
    // The files go first: should that throw, the registration is still there, in the container and
    // in memory.
    if (delete_file) {
      fs::DeleteTableFiles(it->reg.path);
    }
    // Rows are marked deleted, not taken out, so the row numbers held by other entries stay valid.
    for (uint32_t r : it->records) table_->SetDeleted(r, true);
    // Erasing invalidates the iterator, so the loop must be left straight away.
    entries_.erase(it);
    return true;
  }
  return false;
}

void Database::WriteListing(const fs::Path& text_file) const {
  fs::TextFileWriter out(text_file);
  out.Line("Tables in database " + Upper(name_) + ":");
  out.Line("");
  for (const Entry& e : entries_) {
    std::string n = Upper(e.reg.name);
    // Shorter names are padded to 24, which starts their paths in column 26; longer ones are not
    // cut and push the path right.
    if (n.size() < 24) n.resize(24, ' ');
    out.Line(n + ' ' + e.reg.path.string());
  }
  out.Commit();
}

// For `customer_name` and `customer_number` the first ten characters are both `customer_n`. The
// first keeps them; the second is taken, so k = 1 gives nine characters plus the digit,
// `customer_1`. Names of ten characters or less are passed on unchecked, so callers must rule out
// duplicates first, as Prepare does.
std::vector<std::string> Database::ShortNames(const std::vector<std::string>& long_names) {
  std::vector<std::string> out;
  auto taken = [&](const std::string& s) {
    for (const auto& o : out) {
      if (fs::EqualsNoCase(o, s)) return true;
    }
    // A full-length name that is itself ten characters or less keeps its own name.
    for (const auto& l : long_names) {
      if (l.size() <= 10 && fs::EqualsNoCase(l, s)) return true;
    }
    return false;
  };
  for (const std::string& l : long_names) {
    if (l.size() <= 10) {
      out.push_back(l);
      continue;
    }
    std::string cand = l.substr(0, 10);
    for (int k = 1; taken(cand); ++k) {
      std::string suffix = std::to_string(k);
      // The stem shrinks as the counter grows, keeping the result at ten characters: nine plus
      // `1`, eight plus `10`.
      cand = l.substr(0, 10 - suffix.size()) + suffix;
    }
    out.push_back(cand);
  }
  return out;
}

Database::Prepared Database::Prepare(std::string_view n, const fs::Path& table_path,
                                     std::vector<dbf::FieldSpec> specs,
                                     const std::vector<std::string>& defaults) const {
  std::vector<std::string> longs;
  for (const auto& s : specs) {
    if (!ValidLongName(s.name)) {
      throw Error(kInvalidFieldName,
                  "Invalid field name '" + s.name + "' for table " + std::string(n));
    }
    // Long names are compared without regard to case, so `Name` and `NAME` clash. ShortNames
    // relies on this having been checked.
    for (const auto& l : longs) {
      if (fs::EqualsNoCase(l, s.name)) {
        throw Error(kInvalidFieldName,
                    "Field name '" + s.name + "' is a duplicate in table " + std::string(n));
      }
    }
    longs.push_back(s.name);
  }
  std::vector<std::string> shorts = ShortNames(longs);
  for (size_t i = 0; i < specs.size(); ++i) specs[i].name = shorts[i];
  fs::Path target = fs::Resolve(table_path);
  const size_t held = HeldAt(target);
  // The backlink is relative to the directory where the table will finally lie, so a held table
  // uses its target's directory, not the staging one. For a container `/app/main.dbc` and a table
  // in `/app/data` it is `../main.dbc`.
  fs::Path dir =
      std::filesystem::absolute(held < held_.size() ? held_[held].target : target).parent_path();
  fs::Path rel = std::filesystem::absolute(path_).lexically_normal().lexically_relative(dir);
  Prepared p;
  p.specs = std::move(specs);
  p.options.version = 0x30;  // the backlink needs the 0x30 header
  p.options.backlink = StoredText(rel.empty() ? std::filesystem::absolute(path_) : rel);
  p.registration.name = std::string(n);
  p.registration.path = target;
  for (size_t i = 0; i < p.specs.size(); ++i) {
    // Defaults are paired with columns by position; when the list is shorter, the remaining
    // columns get an empty text, meaning none.
    p.registration.columns.push_back(
        {longs[i], shorts[i], i < defaults.size() ? defaults[i] : std::string()});
  }
  return p;
}

std::unique_ptr<dbf::Table> Database::CreateTable(std::string_view n, const fs::Path& table_path,
                                                  std::vector<dbf::FieldSpec> specs,
                                                  const std::vector<std::string>& defaults) {
  Prepared p = Prepare(n, table_path, std::move(specs), defaults);
  // Creation precedes Add, so a failure to create the file leaves the container unchanged.
  auto table = dbf::Table::Create(p.registration.path, p.specs, p.options);
  Add(p.registration);
  return table;
}

// Opens the container afresh from disk, so it sees written registrations but not the holds of
// another Database object. An Error while opening or searching counts as no registration, and the
// table can then be treated as free.
std::optional<Registration> RegistrationOf(const dbf::Table& table) {
  if (table.backlink().empty()) return std::nullopt;
  fs::Path link = fs::FromText(table.backlink());
  if (!link.is_absolute()) link = table.path().parent_path() / link;
  if (!fs::FileExists(link)) return std::nullopt;
  try {
    auto db = Database::Open(link);
    return db->FindByPath(table.path());
  } catch (const Error&) {
    return std::nullopt;
  }
}

// Matches the staging path, not the target, without regard to case. Callers must compare the
// result with held_.size() before indexing.
size_t Database::HeldAt(const fs::Path& path) const {
  const std::string p = Normal(path).string();
  for (size_t i = 0; i < held_.size(); ++i) {
    if (fs::EqualsNoCase(held_[i].staged.string(), p)) return i;
  }
  return held_.size();
}

void Database::HoldBack(const fs::Path& staged, const fs::Path& target) {
  // Keeps one hold per staging path; a registration kept under an earlier hold on it is discarded.
  Drop(staged);
  held_.push_back({.staged = Normal(staged), .target = Normal(target), .reg = std::nullopt});
}

bool Database::Release(const fs::Path& staged) {
  const size_t h = HeldAt(staged);
  if (h == held_.size()) return false;
  // Registration and target are copied out because the erase below destroys the hold. The hold
  // goes before Add, which writes to the container only when no hold matches the path.
  std::optional<Registration> reg = held_[h].reg;
  const fs::Path target = held_[h].target;
  held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(h));
  // The hold is gone by now even when there was no registration to write.
  if (!reg) return false;
  reg->path = target;
  Add(*reg);
  return true;
}

void Database::Drop(const fs::Path& staged) {
  const size_t h = HeldAt(staged);
  if (h < held_.size()) held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(h));
}

}  // namespace velk::engine::container
