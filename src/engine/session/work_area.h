#pragma once
// A work area: one open table under an alias, with one record pointer, one filter, one index order
// and its outgoing relations. Every screen of the program shares the session's work areas, so what
// a work area does to its pointer is visible to all of them.
//
// The pointer is a record number. Past the last visible record it is at end of file (Recno() is
// RecCount() + 1 and fields read as blanks); before the first it is at beginning of file (the
// pointer stays on the first visible record). Going to a record by number positions on it even when
// the filter would hide it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/container/database.h"
#include "engine/dbf/table.h"
#include "engine/index/tag.h"
#include "engine/value/value.h"

namespace velk::engine::index {
class CdxReader;
}

namespace velk::engine {

class Session;

namespace expr {
class Context;
}  // namespace expr

namespace session_detail {
struct Filter;
struct Relation;
}  // namespace session_detail

// A column as programs see it: the long name of a registered table, else the header's name.
struct ColumnInfo {
  std::string name;
  char type = 'C';
  int width = 0;
  int decimals = 0;
  bool nullable = false;
  std::string default_expr;  // from the registration, empty for none
};

class WorkArea {
 public:
  WorkArea(Session& session, int number, std::string alias, std::unique_ptr<dbf::Table> table,
           std::optional<container::Registration> registration);
  ~WorkArea();
  WorkArea(const WorkArea&) = delete;
  WorkArea& operator=(const WorkArea&) = delete;

  int number() const { return number_; }
  // Unique to this work area among all opened in the process, so that one holding a pointer can
  // tell it from a later work area that may live at the same address.
  uint64_t serial() const { return serial_; }
  const std::string& alias() const { return alias_; }
  dbf::Table& table() { return *table_; }
  const dbf::Table& table() const { return *table_; }
  const std::optional<container::Registration>& registration() const { return registration_; }
  const std::vector<ColumnInfo>& columns() const { return columns_; }
  // Column by long or short name, without regard to case; -1 when there is none.
  int FieldIndex(std::string_view name) const;
  // As FieldIndex, but raises Error 47 naming the field and the alias.
  int RequireField(std::string_view name) const;

  // --- the record pointer ---
  uint32_t RecCount() const { return table_->RecordCount(); }  // deleted records included
  uint32_t Recno() const { return recno_; }
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  void GoTop();
  void GoBottom();
  // Positions on record n whatever the filter says. REQUIRES 1 <= n <= RecCount() (else Error 5).
  void Go(uint32_t n);
  void Skip(int64_t n = 1);
  // Whether the current record is visible: not hidden as deleted and passing the filter.
  bool Visible(uint32_t recno);

  // --- fields of the current record (blanks at end of file) ---
  void Read(int field, Value& out);
  Value Get(int field);
  Value Get(std::string_view name) { return Get(RequireField(name)); }
  // Whether Read would give null, without decoding the field (dbf::Table::ReadsNull).
  bool ReadsNull(int field);
  bool Deleted();
  // Writes a field of the current record at once (a table deferring its writes holds the record,
  // seen by every read, until the scope ends: dbf::DeferWrites). REQUIRES: not at end of file
  // (else Error 4).
  void Replace(int field, const Value& v);
  void Replace(std::string_view name, const Value& v) { Replace(RequireField(name), v); }
  // Writes several fields of the current record, in turn, with one write of the record (none when
  // its bytes end as they were). REQUIRES: not at end of file (else Error 4).
  void Replace(std::span<const std::pair<int, Value>> fields);
  // Runs `assign`, whose Replace calls on this record change it in memory (later ones, and every
  // expression, see what earlier ones wrote), then writes the record once and brings the tags up
  // to date. When `assign` fails, what it assigned before is written all the same.
  void EditRecord(const std::function<void()>& assign);
  // Inside EditRecord: writes the bytes of a field in the engine's own form (dbf/own_form.h) of
  // that field's type, width and decimals: what Replace writes for the value they read as.
  void ReplaceBytes(int field, const char* bytes);
  // Appends a record holding the column defaults (blanks where there are none) and goes to it.
  uint32_t AppendBlank();
  uint32_t Append(const std::vector<Value>& values);
  // Appends whole records as dbf::Table::AppendRecords does, keeps the tags current and goes to
  // the last one. Returns the number of the first.
  uint32_t AppendRecords(std::string_view records);
  void Delete();
  void Recall();
  // Empty the table (deleted records too) / drop deleted records; both need exclusive use.
  void Zap();
  void Pack();

  // --- filter ---
  // Sets the filter from its text; the text is kept for the guards and evaluated on every access,
  // so names of program variables read the variable's value of the moment. Empty text clears it.
  void SetFilter(std::string_view text);
  const std::string& filter() const;
  void SetHideDeleted(bool on) { hide_deleted_ = on; }
  bool hide_deleted() const { return hide_deleted_; }

  // --- index tags and order ---
  // Builds (or rebuilds) a tag on a key expression and makes it the controlling order; it is kept
  // current on every write through this work area and stored, when `persist`, in the table's
  // compound index file or in the separate compound index file `of_file`. A key or FOR expression
  // that depends on more than the record (a variable, another work area, EOF(), FOUND(), DATE(),
  // ...) raises Error 11 naming it.
  void IndexOn(std::string_view key_expr, std::string_view tag, bool descending = false,
               std::string_view for_expr = {}, bool persist = true, const fs::Path& of_file = {});
  // Opens a separate compound index file: its tags join this work area's, their keys taken from the
  // file when it is stamped as current for the table (docs/formats/cdx.md §7), else rebuilt from
  // their expressions. A tag whose expression does not compile, or depends on more than the
  // record, is kept but cannot be set as order.
  void AttachIndexFile(const fs::Path& cdx);
  // Sets the controlling tag; empty name sets record order. Raises Error 1683 for an unknown tag.
  void SetOrder(std::string_view tag);
  const std::string& order() const;
  std::vector<std::string> Tags() const;
  // Finds the first record, in the controlling order, whose key equals `key` as a whole value
  // (trailing blanks ignored). Leaves the pointer there, or at end of file. REQUIRES an order.
  bool Seek(const Value& key);
  // Searches from the top (or from the next record with `continue_`) for the first visible record
  // satisfying `condition`; leaves the pointer there, or at end of file.
  bool Locate(std::string_view condition, bool continue_ = false);
  bool Found() const { return found_; }
  // The record Seek or Locate would find, without moving the pointer (0 when there is none). Seek's
  // form uses `tag` (the controlling order when empty).
  uint32_t LookupKey(const Value& key, std::string_view tag = {});
  uint32_t Lookup(std::string_view condition);

  // --- rows in scope: the visible records, in the controlling order ---
  // Replaces fields of every record in scope that satisfies `for_cond` (all when empty); each pair
  // is a field name and an expression text evaluated on that record. Returns the count.
  uint32_t ReplaceAll(const std::vector<std::pair<std::string, std::string>>& assignments,
                      std::string_view for_cond = {});
  // On every record in scope, in turn, writes each code into its field where the field reads null
  // (ReadsNull), the fields of one record in one write; what a loop of ReadsNull and
  // Replace(fields) over the records does. Leaves the pointer at end of file; returns the number
  // of records that had a null. A large table with no order, filter, relation or tag, settled
  // (nothing of it held in memory), is tested and filled on threads (Session::table_split), its
  // changed records written a run at a time in record order; an interrupt stops it there.
  uint32_t FillNulls(std::span<const std::pair<int, Value>> codes);
  uint32_t Count(std::string_view for_cond = {});
  // Sum, least and greatest value of an expression over the records in scope; null when none.
  Value Sum(std::string_view expr_text, std::string_view for_cond = {});
  Value Min(std::string_view expr_text, std::string_view for_cond = {});
  Value Max(std::string_view expr_text, std::string_view for_cond = {});
  // Copies the records in scope (and passing `for_cond`) to a new free table, or to fixed-width
  // text (docs/formats/dbf.md, "Fixed-width text"). Long names are cut to 10 characters.
  uint32_t CopyTo(const fs::Path& target, const std::vector<std::string>& fields = {},
                  std::string_view for_cond = {});
  uint32_t CopyToText(const fs::Path& target, std::string_view for_cond = {});
  // Appends the records of a table file (fields matched by name; missing ones take the column
  // defaults) or the lines of a fixed-width text file. Tags are brought up to date.
  uint32_t AppendFrom(const fs::Path& source);
  uint32_t AppendFromText(const fs::Path& source);
  // Adds fields at the end, keeping every record; each takes its initial value. Exclusive use.
  void AddFields(const std::vector<dbf::FieldSpec>& fields, const std::vector<Value>& initial = {});

  // --- relations ---
  // Relates this work area to `child` on `key_expr`: whenever this pointer moves, the child seeks
  // the expression's value in its controlling order (EOF where nothing matches). Several relations
  // may leave one parent; relating to the same child again replaces that relation.
  void SetRelation(std::string_view key_expr, WorkArea& child);
  void ClearRelation(std::string_view child_alias);
  void ClearRelations();
  // A relation that threads can follow from the bytes of the parent's records alone: keyed on a
  // character field of the parent, into a character order of a child without a filter. The child
  // record it picks for a parent record is that of the first entry of `tag` equal to Key()'s key
  // whose record is not hidden as deleted; none when Key() is false.
  struct ByteRelation {
    int key_field = -1;
    const index::Tag* tag = nullptr;
    bool hide_deleted = false;
    size_t key_length = 0;
    bool Key(const dbf::Table& parent, std::string_view record, std::string& key) const;
  };
  // This work area's relation to `child` as a ByteRelation, when it is one.
  std::optional<ByteRelation> FollowsBytes(const WorkArea& child) const;
  bool has_filter() const { return filter_ != nullptr; }
  bool has_relations() const { return !relations_.empty(); }

  // Evaluates an expression text against this work area (bare names resolve here first).
  Value Evaluate(std::string_view expr_text);

  // Writes the compound index file when a tag changed since it was last written.
  void FlushIndexes();

  // The bytes AppendBlank appends, or nullptr when they must be built anew for each record.
  const std::string* DefaultRecord();

 private:
  friend class Session;
  struct TagState;
  // Called after every move of the pointer: positions the children of the relations.
  void Moved();
  // Seek's tails: for a text key of a character order (trailing blanks never count), and for the
  // key's bytes. REQUIRES an order.
  bool SeekText(std::string_view text);
  bool SeekKey(std::string_view key);
  // Puts the pointer on record r (0: end of file) without running the relations.
  void Place(uint32_t r);
  // The first visible record from the entry after (dir > 0) or before (dir < 0) the current one in
  // the controlling order; `from_end` starts from the first (last) entry. 0 when there is none.
  uint32_t Scan(int dir, bool from_end);
  std::string KeyOf(TagState& t);
  bool InTag(TagState& t);
  void LoadIndexes();
  void LoadIndexFile(const fs::Path& cdx, const fs::Path& as_file);
  void LoadColumns();
  // The value of a column's default for a new record. REQUIRES: the column has a default.
  Value DefaultOf(size_t column);
  void RebuildAllTags();
  // Calls `fn` on every record in scope (visible, in order) that passes `for_cond`, with the
  // pointer on it; the pointer ends at end of file.
  uint32_t ForEachInScope(std::string_view for_cond, const std::function<void()>& fn);
  // Runs a copy with a record filter admitting the records in scope that pass `for_cond`; the
  // pointer is left where it was.
  uint32_t CopyInScope(std::string_view for_cond,
                       const std::function<uint32_t(const std::function<bool(uint32_t)>&)>& copy);
  void RebuildTag(TagState& t);
  // The threaded part of FillNulls: false, with nothing done, when the table is not one it takes
  // or the system gives no thread. `coded` is a blank record holding each code's bytes.
  bool FillNullsOnThreads(std::span<const std::pair<int, Value>> codes, const std::string& coded,
                          uint32_t& changed);
  // The keys of a tag on character field `field` (null: zero bytes), every record's in record
  // order, read on threads into `b`; false, with `b` untouched, when the table is too small or
  // not settled, or the system gives no thread.
  bool KeysOnThreads(int field, index::TagBuilder& b);
  // Fills `t` with the entries of tag `i` of `reader`; false when the file's tree is damaged.
  bool TakeEntries(TagState& t, const index::CdxReader& reader, size_t i);
  // What the index files written now record of the table (empty: not known to be current).
  std::string Stamp();
  void BeforeWrite();
  void AfterWrite(bool appended);

  Session& session_;
  std::unique_ptr<expr::Context> context_;
  int number_;
  uint64_t serial_;
  std::string alias_;
  std::unique_ptr<dbf::Table> table_;
  std::optional<container::Registration> registration_;
  std::vector<ColumnInfo> columns_;
  std::vector<std::optional<Value>> default_values_;  // of constant defaults, once evaluated
  // The bytes of a blank record when every default is constant and no field is a memo: built
  // once, appended as they stand. `default_checked_` once it was looked at.
  std::optional<std::string> default_record_;
  bool default_checked_ = false;
  uint32_t recno_ = 1;
  bool eof_ = true;
  bool bof_ = true;
  bool found_ = false;
  bool hide_deleted_ = false;
  bool in_edit_ = false;  // within EditRecord
  std::unique_ptr<session_detail::Filter> filter_;
  std::vector<std::unique_ptr<TagState>> tags_;
  TagState* order_ = nullptr;
  std::vector<std::string> old_keys_;  // keys of the current record before a write
  // The tag entry the last walk of the controlling order stopped on.
  const TagState* walk_tag_ = nullptr;
  uint32_t walk_recno_ = 0;
  std::string walk_key_;
  // Where the last Seek's search ended, in which tag and under which of its versions: a child
  // of a relation is sought key after key in its own order.
  const index::Tag* seek_tag_ = nullptr;
  uint64_t seek_version_ = 0;
  index::Tag::Position seek_from_;
  bool indexes_dirty_ = false;
  std::string index_error_;  // why the structural index file could not be read, else empty
  std::vector<std::unique_ptr<session_detail::Relation>> relations_;
};

}  // namespace velk::engine
