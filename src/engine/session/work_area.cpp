/*
 * Implements one open table of a session: a record pointer over the table, with index tags, a
 * filter and relations that drag child tables along. Scan() finds the next record that Visible()
 * accepts, Place() puts the pointer there, and Moved() then repositions the related children.
 * Writes are bracketed by BeforeWrite() and AfterWrite(), which compare each tag's old and new key
 * so the tags stay in step with the records. Tags live in memory; FlushIndexes() writes them to
 * their files when indexes_dirty_ is set, with a stamp that decides at the next load whether the
 * stored keys can be reused.
 */
#include "engine/session/work_area.h"

#include <algorithm>
#include <atomic>

#include "engine/dbf/copy.h"
#include "engine/error.h"
#include "engine/index/cdx_file.h"
#include "engine/index/tag.h"
#include "engine/session/session.h"
#include "engine/session/work_area_detail.h"

namespace velk::engine {

namespace {

index::KeySpec KeySpecOf(const expr::FieldType& t) {
  return index::KeySpecForField(t.type, t.width);
}

// The structural index sits beside the table under the same base name: orders.dbf gives
// orders.cdx.
fs::Path CdxPathOf(const dbf::Table& t) {
  fs::Path p = t.path();
  p.replace_extension(".cdx");
  return fs::Resolve(p);
}

// A tag stays in order only while each record's key, and whether it is in the tag, follow from
// the record alone: a key that read a variable, another work area or the pointer's state would
// change under the tag, and a walk that recomputed it could loop or stop early. Raises Error 11
// naming the expression.
void RequireRowExpression(const expr::Expression& e, int area, const std::string& alias,
                          std::string_view text, const char* what) {
  // A field handle packs area and field into one number, so dividing by kFieldsPerArea gives the
  // area: the handles of area 2 run from 2 * kFieldsPerArea up to, but not including, 3 *
  // kFieldsPerArea.
  const std::string outside =
      e.OutsideRow(area, [](expr::FieldHandle h) { return h / session_detail::kFieldsPerArea; });
  if (!outside.empty()) {
    throw Error(kInvalidArgument, std::string(what) + " " + std::string(text) + " of " + alias +
                                      " depends on " + outside + ", not on the record alone");
  }
}

// Shared by the areas of all sessions, hence atomic. It is incremented before use, so the first
// area gets serial 1.
std::atomic<uint64_t> next_serial{0};

}  // namespace

WorkArea::WorkArea(Session& session, int number, std::string alias,
                   std::unique_ptr<dbf::Table> table,
                   std::optional<container::Registration> registration)
    : session_(session),
      number_(number),
      serial_(++next_serial),
      alias_(std::move(alias)),
      table_(std::move(table)),
      registration_(std::move(registration)) {
  // The order matters: LoadIndexes() compiles tag expressions against this area and may walk all
  // records, so the context and the columns must exist first. GoTop() comes last because it needs
  // the finished state.
  context_ = session_.MakeContext(this);
  LoadColumns();
  LoadIndexes();
  GoTop();
}

// A destructor must not throw, so an engine error from the last flush is swallowed. Relations,
// filter and tags hold compiled expressions bound to this area and are released here, while the
// table and the other members still exist.
WorkArea::~WorkArea() {
  try {
    FlushIndexes();
  } catch (const Error&) {
    // The index file is rebuilt from the tags' expressions at the next open.
  }
  relations_.clear();
  filter_.reset();
  tags_.clear();
}

// Builds columns_ parallel to table_->fields(): index i means the same field in both, which the
// rest of the class relies on. Cached defaults are dropped because they belong to the old column
// list. A registration adds only the long name and the default expression; type and width stay
// those of the table.
void WorkArea::LoadColumns() {
  columns_.clear();
  default_values_.clear();
  default_record_.reset();
  default_checked_ = false;
  const auto& fields = table_->fields();
  for (size_t i = 0; i < fields.size(); ++i) {
    const dbf::Field& f = fields[i];
    ColumnInfo c{.name = f.name,
                 .type = f.type,
                 .width = f.width,
                 .decimals = f.decimals,
                 .nullable = f.nullable,
                 .default_expr = {}};
    if (registration_) {
      int k = registration_->ColumnIndex(f.name);
      if (k >= 0) {
        c.name = registration_->columns[static_cast<size_t>(k)].long_name;
        c.default_expr = registration_->columns[static_cast<size_t>(k)].default_expr;
      }
    }
    columns_.push_back(std::move(c));
  }
}

// Column names, which may be long names from the registration, win over the table's own field
// names; both searches give the same numbering. A result below 0 means not found.
int WorkArea::FieldIndex(std::string_view name) const {
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (fs::EqualsNoCase(columns_[i].name, name)) return static_cast<int>(i);
  }
  return table_->FieldIndex(name);
}

int WorkArea::RequireField(std::string_view name) const {
  int i = FieldIndex(name);
  if (i < 0) {
    throw Error(kFieldNotFound, "Field " + std::string(name) + " is not found in " + alias_);
  }
  return i;
}

// --- pointer ---

void WorkArea::Place(uint32_t r) {
  // Sets the pointer only; callers run Moved() when children must follow. Record 0 stands for end
  // of file and puts recno_ one past the last record: with 5 records, Place(0) gives recno_ 6 and
  // eof_ true. bof_ is always cleared, so a caller that wants it set must do so afterwards.
  if (r == 0) {
    recno_ = table_->RecordCount() + 1;
    eof_ = true;
  } else {
    recno_ = r;
    eof_ = false;
  }
  bof_ = false;
}

// Tells whether a walk or seek may stop on the record. The cheap tests come first, as the filter
// can only be tested by moving the pointer to the record and back.
bool WorkArea::Visible(uint32_t recno) {
  if (recno == 0 || recno > table_->RecordCount()) return false;
  if (hide_deleted_ && dbf::Table::IsDeleted(table_->Record(recno))) return false;
  if (!filter_) return true;
  uint32_t saved = recno_;
  bool saved_eof = eof_, saved_bof = bof_;
  Place(recno);
  // The filter may read fields of related tables, so the children must follow to the tested
  // record. They are not moved back below; the moves that use Visible() therefore end with a
  // Moved() for the final position.
  if (!relations_.empty()) Moved();
  bool ok = filter_->expr.Test();
  recno_ = saved;
  eof_ = saved_eof;
  bof_ = saved_bof;
  return ok;
}

// Returns the next visible record in direction dir (1 or -1), or 0 when there is none, without
// moving the pointer. With from_end the walk starts at the first or last record instead of next to
// the current one.
uint32_t WorkArea::Scan(int dir, bool from_end) {
  uint32_t count = table_->RecordCount();
  if (order_ == nullptr) {
    // Signed and wider than a record number, so that stepping back from record 1 gives 0 and ends
    // the loop instead of wrapping round.
    int64_t r;
    if (from_end) {
      r = dir > 0 ? 1 : count;
    } else {
      r = static_cast<int64_t>(recno_) + dir;
      if (eof_ && dir < 0) r = count;
    }
    for (; r >= 1 && r <= count; r += dir) {
      if (Visible(static_cast<uint32_t>(r))) return static_cast<uint32_t>(r);
    }
    return 0;
  }
  index::Tag& tag = order_->tag;
  index::Tag::Position p;
  if (from_end) {
    p = dir > 0 ? tag.First() : tag.Last();
  } else if (eof_) {
    if (dir > 0) return 0;
    p = tag.Last();
  } else {
    // From the entry the walk stood on when it is still there, so that every step moves on from
    // a key the tag holds; else from the key the record has now.
    p = walk_tag_ == order_ && walk_recno_ == recno_ ? tag.Find(walk_key_, recno_) : tag.End();
    if (tag.AtEnd(p)) p = tag.Find(KeyOf(*order_), recno_);
    if (tag.AtEnd(p)) {
      // The current record is not in the tag (a FOR condition leaves it out): start at its key.
      p = tag.Seek(KeyOf(*order_));
      if (dir < 0) p = tag.Prev(p);
    } else {
      p = dir > 0 ? tag.Next(p) : tag.Prev(p);
    }
  }
  while (!tag.AtEnd(p)) {
    uint32_t r = tag.Recno(p);
    if (Visible(r)) {
      // Remembers the entry by key as well as record, so the next step can find it again even if
      // the tag has changed in between.
      walk_tag_ = order_;
      walk_recno_ = r;
      walk_key_ = tag.Key(p);
      return r;
    }
    p = dir > 0 ? tag.Next(p) : tag.Prev(p);
  }
  return 0;
}

void WorkArea::GoTop() {
  uint32_t r = Scan(1, true);
  Place(r);
  // With no visible record both eof_ and bof_ are true. It must come after Place(), which clears
  // bof_.
  if (r == 0) bof_ = true;
  Moved();
}

void WorkArea::GoBottom() {
  uint32_t r = Scan(-1, true);
  Place(r);
  if (r == 0) bof_ = true;
  Moved();
}

void WorkArea::Go(uint32_t n) {
  // Going to a record by number ignores the filter and the deletion mark: only the range 1 to
  // RecordCount() is checked.
  if (n == 0 || n > table_->RecordCount()) {
    throw Error(kRecordOutOfRange,
                "Record is out of range: " + std::to_string(n) + " in " + alias_);
  }
  Place(n);
  Moved();
}

// Moves one visible record at a time. Stepping past the last record is allowed once and leaves the
// pointer at end of file; a further step forward raises the error. So on the last record Skip(1)
// succeeds, while Skip(2) throws at its second step.
void WorkArea::Skip(int64_t n) {
  int dir = n >= 0 ? 1 : -1;
  for (int64_t i = 0; i < (n >= 0 ? n : -n); ++i) {
    if (dir > 0 && eof_) {
      throw Error(kEndOfFile, "End of file encountered in " + alias_);
    }
    if (dir < 0 && bof_) {
      throw Error(kEndOfFile, "Beginning of file encountered in " + alias_);
    }
    uint32_t r = Scan(dir, false);
    if (r != 0) {
      Place(r);
    } else if (dir > 0) {
      Place(0);
    } else {
      // Before the first record: the pointer stays on the first visible one.
      uint32_t first = Scan(1, true);
      Place(first);
      bof_ = true;
      break;
    }
  }
  Moved();
}

void WorkArea::Moved() {
  // Repositions every child by the key of the current record. Each path ends in the child's own
  // Moved(), so a chain of relations follows down to its last table. An empty match leaves the
  // child at end of file.
  for (auto& rel : relations_) {
    WorkArea& child = *rel->child;
    // A key that is a character field of this record is sought by its bytes, as Seek seeks the
    // text the field reads as.
    const int field = rel->key_field;
    // The byte path needs a real current record, a character order in the child and a character
    // field here. At end of file the key expression is evaluated instead, and its fields read as
    // blanks.
    if (field >= 0 && !eof_ && recno_ >= 1 && recno_ <= table_->RecordCount() &&
        child.order_ != nullptr && child.order_->tag.def().key.type == index::KeyType::kCharacter &&
        static_cast<size_t>(field) < table_->fields().size() &&
        table_->fields()[static_cast<size_t>(field)].type == dbf::type::kCharacter) {
      const std::string_view rec = table_->Record(recno_);
      child.found_ = false;
      // A null key matches no child record, the same result Seek() gives for a null value.
      if (table_->IsNull(rec, field)) {
        child.Place(0);
        child.Moved();
      } else {
        child.SeekText(table_->FieldBytes(rec, field));
      }
      continue;
    }
    const Value& key = rel->key.Evaluate();
    child.Seek(key);
  }
}

// --- fields ---

void WorkArea::Read(int field, Value& out) {
  // Past the end a field still reads, as a blank of its type: a character field of width 10 gives
  // ten spaces. Expressions can therefore be evaluated at end of file without an error.
  if (field < 0 || static_cast<size_t>(field) >= columns_.size()) {
    throw Error(kFieldNotFound, "Field number " + std::to_string(field) + " is not in " + alias_);
  }
  if (eof_ || recno_ == 0 || recno_ > table_->RecordCount()) {
    const dbf::Field& f = table_->fields()[static_cast<size_t>(field)];
    if (f.type == dbf::type::kCharacter) {
      out.SetText(std::string(static_cast<size_t>(f.width), ' '));
    } else {
      out = dbf::BlankValue(f);
    }
    return;
  }
  table_->Get(table_->Record(recno_), field, out);
}

bool WorkArea::ReadsNull(int field) {
  if (field < 0 || static_cast<size_t>(field) >= columns_.size() || eof_ || recno_ == 0 ||
      recno_ > table_->RecordCount()) {
    return Get(field).is_null();  // its error, or the blank of the end of file
  }
  return table_->ReadsNull(table_->Record(recno_), field);
}

Value WorkArea::Get(int field) {
  Value v;
  Read(field, v);
  return v;
}

bool WorkArea::Deleted() {
  if (eof_ || recno_ > table_->RecordCount()) return false;
  return dbf::Table::IsDeleted(table_->Record(recno_));
}

void WorkArea::BeforeWrite() {
  // Keeps one entry per tag, in the order of tags_, for AfterWrite() to compare with. An empty
  // string means that the record was not in the tag or the tag is broken. The tag list and the
  // pointer must not change between the two calls.
  old_keys_.clear();
  for (auto& t : tags_) old_keys_.push_back(t->broken.empty() && InTag(*t) ? KeyOf(*t) : "");
}

// Brings every usable tag in line with the current record. A key going from ABC to ABD is an
// Update; a record that stops meeting the FOR condition is erased, one that starts to meet it is
// inserted, and an unchanged key touches nothing. An appended record has no old key, so old_keys_
// is not read for it.
void WorkArea::AfterWrite(bool appended) {
  for (size_t i = 0; i < tags_.size(); ++i) {
    TagState& t = *tags_[i];
    if (!t.broken.empty()) continue;
    bool was_in = !appended && !old_keys_[i].empty();
    bool now_in = InTag(t);
    std::string key = now_in ? KeyOf(t) : std::string();
    if (was_in && now_in) {
      if (key != old_keys_[i]) t.tag.Update(old_keys_[i], key, recno_);
    } else if (was_in) {
      t.tag.Erase(old_keys_[i], recno_);
    } else if (now_in) {
      t.tag.Insert(key, recno_);
    }
    // Set even when the key stayed the same, because an index file records a stamp of the table as
    // well as the keys.
    indexes_dirty_ = true;
  }
}

void WorkArea::Replace(int field, const Value& v) {
  if (eof_) throw Error(kEndOfFile, "End of file encountered in " + alias_);
  // Inside an edit the old keys were already taken by EditRecord(); taking them again here would
  // compare against a half-changed record.
  if (in_edit_ && table_->editing() == recno_) {
    table_->Put(recno_, field, v);  // the tags follow when the edit ends
    return;
  }
  BeforeWrite();
  table_->Put(recno_, field, v);
  AfterWrite(false);
}

void WorkArea::Replace(std::span<const std::pair<int, Value>> fields) {
  if (eof_) throw Error(kEndOfFile, "End of file encountered in " + alias_);
  // One edit for all the fields, so each tag is updated once from the old record to the finished
  // one, not once per field.
  EditRecord([&] {
    for (const auto& [field, v] : fields) table_->Put(recno_, field, v);
  });
}

void WorkArea::EditRecord(const std::function<void()>& assign) {
  if (eof_) throw Error(kEndOfFile, "End of file encountered in " + alias_);
  // A nested call joins the edit already open; the outermost call alone takes the old keys,
  // updates the tags and commits.
  if (in_edit_) {
    assign();
    return;
  }
  // The old keys must be taken before assign() changes the record. assign() must leave the pointer
  // where it is, since AfterWrite() computes the new keys from the current record.
  BeforeWrite();
  table_->BeginEdit(recno_);
  in_edit_ = true;
  try {
    assign();
  } catch (...) {
    // What was assigned before the failure stays, as if written field by field.
    in_edit_ = false;
    AfterWrite(false);
    table_->CommitEdit();
    throw;
  }
  in_edit_ = false;
  AfterWrite(false);
  table_->CommitEdit();
}

void WorkArea::ReplaceBytes(int field, const char* bytes) {
  // Valid only from within the assign function of EditRecord(), on the record being edited. The
  // tags are brought up to date when that edit ends. The pointer carries no length.
  if (!in_edit_ || table_->editing() != recno_) {
    throw Error(kInvalidArgument, "ReplaceBytes outside an edit of " + alias_);
  }
  table_->PutBytesInEdit(field, bytes);
}

Value WorkArea::DefaultOf(size_t column) {
  // Sized on first use, as LoadColumns() leaves the cache empty. An unset entry means that the
  // default was not evaluated yet or is not constant. Callers check first that the column has a
  // default expression.
  if (default_values_.size() != columns_.size()) default_values_.assign(columns_.size(), {});
  if (default_values_[column]) return *default_values_[column];
  auto e = session_.Compile(columns_[column].default_expr, this);
  Value v = e.Evaluate();
  // A default that reads nothing (a literal, as CREATE TABLE writes them) is the same for every
  // record: compiled once. Any other is evaluated anew for each.
  if (e.constant()) default_values_[column] = v;
  return v;
}

uint32_t WorkArea::AppendBlank() { return Append({}); }

// Encodes one complete record of defaults and keeps it, so that blank appends can write ready
// bytes. Returns null when that is not possible: a memo, general, blob or picture field, or a
// default that must be evaluated for each record. default_checked_ keeps either answer until
// LoadColumns() resets it.
const std::string* WorkArea::DefaultRecord() {
  if (default_checked_) return default_record_ ? &*default_record_ : nullptr;
  const std::vector<dbf::Field>& fields = table_->fields();
  std::string rec = table_->BlankRecord();
  for (size_t i = 0; i < columns_.size(); ++i) {
    const char t = fields[i].type;
    if (t == dbf::type::kMemo || t == dbf::type::kGeneral || t == dbf::type::kBlob ||
        t == dbf::type::kPicture) {
      default_checked_ = true;
      return nullptr;
    }
    if (columns_[i].default_expr.empty()) {
      table_->EncodeField(static_cast<int>(i), dbf::BlankValue(fields[i]), rec.data());
      continue;
    }
    const Value v = DefaultOf(i);
    // DefaultOf() has just run and stores constant defaults only, so a still empty entry shows
    // that this one can differ between records.
    if (!default_values_[i]) {  // evaluated anew for each record
      default_checked_ = true;
      return nullptr;
    }
    table_->EncodeField(static_cast<int>(i), v, rec.data());
  }
  default_checked_ = true;
  default_record_ = std::move(rec);
  return &*default_record_;
}

uint32_t WorkArea::Append(const std::vector<Value>& given) {
  // The short way for a record made wholly of constant defaults and blanks. Otherwise given values
  // fill the leading columns and the rest take their default or a blank: with 3 columns and 1
  // given value, the second and third are filled here.
  if (given.empty() && DefaultRecord() != nullptr) return AppendRecords(*default_record_);
  std::vector<Value> values(columns_.size());
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (i < given.size()) {
      values[i] = given[i];
    } else if (!columns_[i].default_expr.empty()) {
      values[i] = DefaultOf(i);
    } else {
      values[i] = dbf::BlankValue(table_->fields()[i]);
    }
  }
  // The defaults were evaluated before this line, so an expression that reads fields sees the
  // record the pointer stood on, not the new one.
  uint32_t r = table_->Append(values);
  Place(r);
  AfterWrite(true);
  Moved();
  return r;
}

uint32_t WorkArea::AppendRecords(std::string_view records) {
  const uint32_t first = table_->AppendRecords(records);
  // records holds whole encoded records back to back: 200 bytes at a record length of 50 are 4
  // records, and if first is 11 they become 11 to 14.
  const auto n = static_cast<uint32_t>(records.size() / table_->record_length());
  if (n == 0) return first;
  for (uint32_t r = first; r < first + n; ++r) {
    // AfterWrite() works on the current record, so the pointer visits each new one. It ends on the
    // last, and the children follow once, after the loop. With no records the pointer stays put.
    Place(r);
    AfterWrite(true);
  }
  Moved();
  return first;
}

void WorkArea::Delete() {
  if (eof_) throw Error(kEndOfFile, "End of file encountered in " + alias_);
  // Sets only the mark. The record stays in place and the pointer on it; Visible() passes it over
  // in later moves when hide_deleted_ is set.
  table_->SetDeleted(recno_, true);
}

void WorkArea::Recall() {
  if (eof_) throw Error(kEndOfFile, "End of file encountered in " + alias_);
  table_->SetDeleted(recno_, false);
}

void WorkArea::Zap() {
  table_->Zap();
  for (auto& t : tags_) t->tag.Clear();
  indexes_dirty_ = !tags_.empty();
  GoTop();
}

void WorkArea::Pack() {
  table_->Pack();
  // Tag entries hold record numbers, which packing can change, so the tags are built anew instead
  // of adjusted.
  RebuildAllTags();
  GoTop();
}

void WorkArea::RebuildAllTags() {
  for (auto& t : tags_) {
    if (t->broken.empty()) RebuildTag(*t);
  }
  indexes_dirty_ = !tags_.empty();
}

// --- filter ---

void WorkArea::SetFilter(std::string_view text) {
  // A text of blanks only removes the filter. Otherwise the text is compiled before filter_ is
  // replaced, so one that does not compile leaves the old filter in force. The pointer does not
  // move, even if its record no longer passes.
  if (text.find_first_not_of(' ') == std::string_view::npos) {
    filter_.reset();
    return;
  }
  auto e = session_.Compile(text, this);
  filter_ = std::make_unique<session_detail::Filter>(
      session_detail::Filter{std::string(text), std::move(e)});
}

const std::string& WorkArea::filter() const {
  static const std::string kNone;
  return filter_ ? filter_->text : kNone;
}

// --- indexes ---

std::string WorkArea::KeyOf(TagState& t) {
  // Evaluates the tag's key at the current pointer position, so callers must have placed the
  // pointer. The key must be compiled, which is not so for a broken tag.
  std::string out;
  index::EncodeKey(t.key->Evaluate(), t.tag.def().key, out);
  return out;
}

bool WorkArea::InTag(TagState& t) { return !t.for_cond || t.for_cond->Test(); }

void WorkArea::RebuildTag(TagState& t) {
  // Refills the tag from every record, hidden ones included: deletion marks and the filter are
  // applied when walking, not here. The general path at the end moves the pointer to evaluate
  // expressions; the byte path reads records directly and leaves it alone.
  uint32_t saved = recno_;
  bool saved_eof = eof_;
  index::TagBuilder b(t.tag.def().key.length);
  std::string key;
  // A key that is a character field alone, of the key's length, is the field's bytes (a null's
  // key is all zero bytes), taken without evaluating the key.
  int field = -1;
  if (!t.for_cond && t.tag.def().key.type == index::KeyType::kCharacter) {
    if (const std::optional<expr::FieldHandle> h = t.key->field()) {
      int f = -1;
      if (session_.FieldArea(*h, f) == this && f >= 0 &&
          static_cast<size_t>(f) < table_->fields().size()) {
        const dbf::Field& fd = table_->fields()[static_cast<size_t>(f)];
        // The width must equal the key length, as the bytes are used with no padding or cutting.
        if (fd.type == dbf::type::kCharacter && fd.width == t.tag.def().key.length) field = f;
      }
    }
  }
  if (field >= 0) {
    // When KeysOnThreads() returns true the builder already holds the keys; otherwise they are
    // added here one record at a time.
    if (!KeysOnThreads(field, b)) {
      b.Reserve(table_->RecordCount());
      const std::string null_key(static_cast<size_t>(t.tag.def().key.length), '\0');
      for (uint32_t r = 1; r <= table_->RecordCount(); ++r) {
        const std::string_view rec = table_->Record(r);
        b.Add(table_->IsNull(rec, field) ? std::string_view(null_key)
                                         : table_->FieldBytes(rec, field),
              r);
      }
    }
    t.tag.Build(std::move(b));
    return;
  }
  b.Reserve(table_->RecordCount());
  for (uint32_t r = 1; r <= table_->RecordCount(); ++r) {
    Place(r);
    if (!InTag(t)) continue;
    index::EncodeKey(t.key->Evaluate(), t.tag.def().key, key);
    b.Add(key, r);
  }
  t.tag.Build(std::move(b));
  recno_ = saved;
  eof_ = saved_eof;
}

void WorkArea::IndexOn(std::string_view key_expr, std::string_view tag_name, bool descending,
                       std::string_view for_expr, bool persist, const fs::Path& of_file) {
  if (tag_name.empty() || tag_name.size() > 10) {
    throw Error(kInvalidArgument, "Invalid tag name '" + std::string(tag_name) + "'");
  }
  // Everything that can fail on the expressions happens on a separate state, before tags_ is
  // touched. A bad key or FOR condition therefore leaves an existing tag of the same name as it
  // was.
  auto key = session_.Compile(key_expr, this);
  RequireRowExpression(key, number_, alias_, key_expr, "Index key expression");
  index::TagDef def{.name = std::string(tag_name),
                    .expression = std::string(key_expr),
                    .for_expression = std::string(for_expr),
                    .descending = descending,
                    .unique = false,
                    .key = KeySpecOf(key.type())};
  auto state = std::make_unique<TagState>(TagState{index::Tag(def), std::move(key), {}, {}, {}});
  if (!of_file.empty()) state->file = session_.ResolveFile(of_file, ".cdx");
  if (!for_expr.empty()) {
    state->for_cond.emplace(session_.Compile(for_expr, this));
    RequireRowExpression(*state->for_cond, number_, alias_, for_expr, "Index FOR condition");
  }
  RebuildTag(*state);
  // A tag is replaced only if both name and file match; the same name may exist in another file.
  // order_ points into tags_, so it is cleared before its tag is destroyed.
  for (auto it = tags_.begin(); it != tags_.end(); ++it) {
    if (fs::EqualsNoCase((*it)->tag.def().name, tag_name) && (*it)->file == state->file) {
      if (order_ == it->get()) order_ = nullptr;
      tags_.erase(it);
      break;
    }
  }
  tags_.push_back(std::move(state));
  order_ = tags_.back().get();
  // Without persist nothing is written now, but the tag is in tags_ like the others and can go out
  // with a later flush that finds indexes_dirty_ set.
  if (persist) {
    indexes_dirty_ = true;
    FlushIndexes();
  }
  GoTop();
}

void WorkArea::LoadIndexes() {
  fs::Path cdx = CdxPathOf(*table_);
  if (!fs::FileExists(cdx)) return;
  try {
    // An empty file path marks the tags of the structural index, as opposed to those of an
    // attached file.
    LoadIndexFile(cdx, {});
  } catch (const Error& e) {
    // A damaged index file leaves the table usable in record order; its tags cannot be set.
    index_error_ = e.what();
  }
}

void WorkArea::AttachIndexFile(const fs::Path& cdx) {
  fs::Path p = session_.ResolveFile(cdx, ".cdx");
  LoadIndexFile(p, p);
}

void WorkArea::LoadIndexFile(const fs::Path& cdx, const fs::Path& as_file) {
  // Opened before any tag is dropped, so a file that cannot be opened leaves the loaded tags as
  // they are.
  auto reader = index::CdxReader::Open(cdx);
  // The file's keys are taken as they are only when it was written for the table as it stands;
  // else each tag is rebuilt from the records.
  const bool current =
      !reader.table_stamp().empty() && reader.table_stamp() == table_->ChangeStamp();
  std::erase_if(tags_, [&](const auto& t) {
    if (t->file != as_file) return false;
    if (order_ == t.get()) order_ = nullptr;
    return true;
  });
  for (size_t i = 0; i < reader.tags().size(); ++i) {
    const index::CdxTagInfo& info = reader.tags()[i];
    index::TagDef def{.name = info.name,
                      .expression = info.expression,
                      .for_expression = info.for_expression,
                      .descending = info.descending,
                      .unique = info.unique,
                      .key = index::MakeKeySpec(index::KeyType::kLogical)};
    // The key type here is a placeholder, as the real one is known only once the expression
    // compiles. This first state lets a tag whose expression fails still be kept under its name.
    auto state = std::make_unique<TagState>(TagState{index::Tag(def), {}, {}, {}, as_file});
    try {
      auto key = session_.Compile(info.expression, this);
      RequireRowExpression(key, number_, alias_, info.expression, "Index key expression");
      def.key = KeySpecOf(key.type());
      state =
          std::make_unique<TagState>(TagState{index::Tag(def), std::move(key), {}, {}, as_file});
      if (!info.for_expression.empty()) {
        state->for_cond.emplace(session_.Compile(info.for_expression, this));
        RequireRowExpression(*state->for_cond, number_, alias_, info.for_expression,
                             "Index FOR condition");
      }
      // Stored entries are used only if the stamp matches, the key length is the one the
      // expression gives now, and the tree can be read. For example, stored keys of 10 bytes are
      // discarded when the expression now yields 12.
      if (!current || info.key_length != def.key.length || !TakeEntries(*state, reader, i)) {
        RebuildTag(*state);
      }
    } catch (const Error& e) {
      // The tag stays in the list as broken: Tags() still names it, SetOrder() reports the reason,
      // and FlushIndexes() leaves its file alone.
      state->key.reset();
      state->for_cond.reset();
      state->broken = e.what();
    }
    tags_.push_back(std::move(state));
  }
}

bool WorkArea::TakeEntries(TagState& t, const index::CdxReader& reader, size_t i) {
  try {
    t.tag.Build(reader.ReadEntries(i, index::KeyFill(t.tag.def().key.type)));
    return true;
  } catch (const Error&) {
    return false;  // a damaged tree: the records give the keys
  }
}

// Only an exclusive opener knows that no other one wrote the table since its tags were in step.
std::string WorkArea::Stamp() {
  // An empty stamp never counts as current in LoadIndexFile(), so a file written in another mode
  // has its tags rebuilt at the next load.
  return table_->mode() == dbf::OpenMode::kExclusive ? table_->ChangeStamp() : std::string();
}

void WorkArea::FlushIndexes() {
  if (!indexes_dirty_ || !table_->writable()) return;
  const index::CdxThreads threads{.threads = session_.table_split().threads,
                                  .morsel = session_.table_split().morsel_rows};
  // The empty path is always in the list, even with no structural tags, so that a structural file
  // left without tags is removed below.
  std::vector<fs::Path> files{fs::Path()};
  for (auto& t : tags_) {
    if (std::find(files.begin(), files.end(), t->file) == files.end()) files.push_back(t->file);
  }
  for (const fs::Path& file : files) {
    std::vector<const index::Tag*> tags;
    bool broken = false;
    for (auto& t : tags_) {
      if (t->file != file) continue;
      if (t->broken.empty()) {
        tags.push_back(&t->tag);
      } else {
        broken = true;
      }
    }
    // A file holding a tag we cannot evaluate is another program's to keep: it is left as it is.
    if (broken) continue;
    if (file.empty()) {
      if (!index_error_.empty()) continue;
      fs::Path cdx = CdxPathOf(*table_);
      if (tags.empty()) {
        if (fs::FileExists(cdx)) {
          fs::Delete(cdx);
          table_->SetStructuralIndexFlag(false);
        }
      } else {
        // The flag first, so that the stamp sees the table as it is left.
        const bool flagged = table_->structural_index_flag();
        table_->SetStructuralIndexFlag(true);
        try {
          index::WriteCdxFile(cdx, tags, Stamp(), threads);
        } catch (...) {
          // The flag must not claim an index whose writing failed, unless it was already set
          // before.
          if (!flagged) table_->SetStructuralIndexFlag(false);
          throw;
        }
      }
    } else if (!tags.empty()) {
      index::WriteCdxFile(file, tags, Stamp(), threads);
    }
  }
  // Reached only when no file raised an error; after a throw the mark stays set and a later flush
  // tries again.
  indexes_dirty_ = false;
}

// An empty name returns to record order. Otherwise the first tag of that name in tags_ is taken,
// whichever file it belongs to. The pointer stays on its record.
void WorkArea::SetOrder(std::string_view tag) {
  if (tag.empty()) {
    order_ = nullptr;
    return;
  }
  for (auto& t : tags_) {
    if (fs::EqualsNoCase(t->tag.def().name, tag)) {
      if (!t->broken.empty()) {
        throw Error(kTagNotFound, "Index tag " + std::string(tag) + " of " + alias_ +
                                      " cannot be used: " + t->broken);
      }
      order_ = t.get();
      return;
    }
  }
  throw Error(kTagNotFound, "Index tag " + std::string(tag) + " is not found in " + alias_ +
                                (index_error_.empty() ? "" : ": " + index_error_));
}

const std::string& WorkArea::order() const {
  static const std::string kNone;
  return order_ ? order_->tag.def().name : kNone;
}

std::vector<std::string> WorkArea::Tags() const {
  std::vector<std::string> out;
  for (const auto& t : tags_) out.push_back(t->tag.def().name);
  return out;
}

bool WorkArea::Seek(const Value& key) {
  if (order_ == nullptr) throw Error(kNoOrder, "Table " + alias_ + " has no index order set");
  // SeekKey() only ever sets found_ to true, so it is cleared before the search.
  found_ = false;
  const auto& spec = order_->tag.def().key;
  if (key.is_null()) {
    Place(0);
    Moved();
    return false;
  }
  if (spec.type == index::KeyType::kCharacter && key.is_text()) return SeekText(key.text());
  std::string k;
  index::EncodeKey(key, spec, k);
  return SeekKey(k);
}

namespace {

// The key a whole-value seek of a text seeks in a character order of keys of `length` bytes:
// trailing blanks never count, and a longer text cannot match (false).
bool TextKey(std::string_view t, size_t length, std::string& key) {
  // With a length of 5, "AB" is padded to "AB" plus three blanks, "ABCDE  " is trimmed and fits,
  // and "ABCDEF" is refused. A text of blanks gives five blanks, which differs from the zero bytes
  // of a null's key.
  const size_t end = t.find_last_not_of(' ');
  t = end == std::string_view::npos ? std::string_view() : t.substr(0, end + 1);
  if (t.size() > length) return false;
  key.assign(t);
  key.resize(length, ' ');
  return true;
}

}  // namespace

bool WorkArea::SeekText(std::string_view t) {
  std::string k;
  // Needs a character order to be set, which Seek() and Moved() check before calling. A text too
  // long for the key goes to end of file without a search.
  if (!TextKey(t, static_cast<size_t>(order_->tag.def().key.length), k)) {
    Place(0);
    Moved();
    return false;
  }
  return SeekKey(k);
}

bool WorkArea::SeekKey(std::string_view k) {
  index::Tag& tag = order_->tag;
  // The last position serves as a starting point only for the same tag at the same version; after
  // a change to the tag it may no longer be valid.
  const index::Tag::Position at = seek_tag_ == &tag && seek_version_ == tag.version()
                                      ? tag.SeekFrom(k, seek_from_)
                                      : tag.Seek(k);
  seek_tag_ = &tag;
  seek_version_ = tag.version();
  seek_from_ = at;
  // Several records can share a key, so the walk goes through the equal entries to the first
  // visible one. If all of them are hidden, the seek fails just as if the key were absent.
  for (auto p = at; !tag.AtEnd(p) && tag.KeyEquals(p, k); p = tag.Next(p)) {
    uint32_t r = tag.Recno(p);
    if (Visible(r)) {
      Place(r);
      found_ = true;
      Moved();
      return true;
    }
  }
  Place(0);
  Moved();
  return false;
}

bool WorkArea::Locate(std::string_view condition, bool continue_) {
  auto cond = session_.Compile(condition, this);
  // A continued search starts after the current record, a new one at the first visible record.
  uint32_t r = continue_ ? Scan(1, false) : Scan(1, true);
  while (r != 0) {
    // The pointer must really move to each candidate: the condition reads the current record, and
    // the next Scan() starts from it. Children follow before the test, as the condition may read
    // their fields.
    Place(r);
    if (!relations_.empty()) Moved();
    if (cond.Test()) {
      found_ = true;
      Moved();
      return true;
    }
    r = Scan(1, false);
  }
  found_ = false;
  Place(0);
  Moved();
  return false;
}

// --- relations ---

void WorkArea::SetRelation(std::string_view key_expr, WorkArea& child) {
  // A self relation would never end, since Moved() seeks the child and that seek calls Moved()
  // again.
  if (&child == this) throw Error(kInvalidArgument, "A table cannot be related to itself");
  auto key = session_.Compile(key_expr, this);
  // A child has at most one relation from this table, so an earlier one under the same alias is
  // replaced. Compiling comes first, so a bad key expression leaves the old one in place. The
  // relation holds a plain pointer: it must be cleared before the child is destroyed.
  ClearRelation(child.alias());
  relations_.push_back(std::make_unique<session_detail::Relation>(
      session_detail::Relation{std::string(key_expr), std::move(key), &child}));
  session_detail::Relation& rel = *relations_.back();
  // A key that is just a character field of this table is noted by number, which lets Moved() and
  // FollowsBytes() work on the field's bytes without evaluating the expression.
  if (const std::optional<expr::FieldHandle> h = rel.key.field()) {
    int field = -1;
    if (session_.FieldArea(*h, field) == this && field >= 0 &&
        static_cast<size_t>(field) < table_->fields().size() &&
        table_->fields()[static_cast<size_t>(field)].type == dbf::type::kCharacter) {
      rel.key_field = field;
    }
  }
  const Value& v = relations_.back()->key.Evaluate();
  child.Seek(v);
}

void WorkArea::ClearRelation(std::string_view child_alias) {
  std::erase_if(relations_,
                [&](const auto& r) { return fs::EqualsNoCase(r->child->alias(), child_alias); });
}

void WorkArea::ClearRelations() { relations_.clear(); }

bool WorkArea::ByteRelation::Key(const dbf::Table& parent, std::string_view record,
                                 std::string& key) const {
  // False means that no child record can match: the field is null or its text is longer than the
  // child's keys. Sharing TextKey() with SeekText() keeps this key the same as the one Moved()
  // would seek.
  if (parent.IsNull(record, key_field)) return false;
  return TextKey(parent.FieldBytes(record, key_field), key_length, key);
}

// Describes the relation to the child so that a caller can look up matches by bytes without moving
// either pointer. A filter on the child rules this out, since testing it needs the pointer. The
// deletion rule is passed along for the caller to apply, and the tag pointer is valid only while
// the child keeps that tag.
std::optional<WorkArea::ByteRelation> WorkArea::FollowsBytes(const WorkArea& child) const {
  for (const auto& rel : relations_) {
    if (rel->child != &child) continue;
    // What Moved() seeks by the field's bytes.
    if (rel->key_field < 0 || child.order_ == nullptr || child.filter_ ||
        child.order_->tag.def().key.type != index::KeyType::kCharacter ||
        static_cast<size_t>(rel->key_field) >= table_->fields().size() ||
        table_->fields()[static_cast<size_t>(rel->key_field)].type != dbf::type::kCharacter) {
      return std::nullopt;
    }
    return ByteRelation{.key_field = rel->key_field,
                        .tag = &child.order_->tag,
                        .hide_deleted = child.hide_deleted_,
                        .key_length = static_cast<size_t>(child.order_->tag.def().key.length)};
  }
  return std::nullopt;
}

Value WorkArea::Evaluate(std::string_view expr_text) {
  // The text is compiled on every call and evaluated at the current record.
  return session_.Compile(expr_text, this).Evaluate();
}

}  // namespace velk::engine
