#pragma once
// One dBase table file (and its memo file), as docs/formats/dbf.md and docs/formats/memo.md lay
// them out. This is the lowest layer of the engine: records by number, fields by index, values as
// engine::Value. It knows nothing of aliases, filters or indexes.
//
// Write states. A table is in one of three, and every read of it sees its records as they stand
// in memory, whatever has reached the file:
//   write-through  Put, Append, AppendRecords, SetDeleted write the record (and, for an append, the
//                  header count) to the file before they return. Records given to AppendRecord
//                  (bulk loading) are gathered and written a block at a time even here.
//   holding an edit  after BeginEdit(recno): Puts into that record change a copy in memory until
//                  CommitEdit writes it once, and only when a byte changed. Any other write, a
//                  Refresh, a flush and closing the table commit it first. Combines with either
//                  of the other two.
//   deferring      between BeginDeferring and EndDeferring (DeferWrites) on a table opened
//                  exclusively and writable: appends are gathered and committed edits of records
//                  in the read window stay there, marked dirty; they reach the file when a block
//                  fills, before any write that does not defer (SetDeleted, Pack, Zap), on a flush
//                  and at the outermost EndDeferring. On a table opened any other way the calls do
//                  nothing and the table writes through.
// Invariants, checked after each change of state in the debug build:
//   - an edit is of a record that exists: 1 <= editing() <= RecordCount(), and its copy and the
//     bytes it started from are whole records;
//   - gathered records are whole and are the last of RecordCount(); the file holds the others;
//   - only a table opened exclusively and writable defers;
//   - dirty records lie in the read window, among those the file holds (a failed write may leave
//     them dirty after deferring ended: the next flush writes them).
// A failed write raises and leaves the file as it was before that write; what was gathered or
// dirty stays so for the next flush.
// Pack and Zap rebuild the file beside the old one and rename it into place, so a failure part-way
// leaves the old file intact.
//
// Sharing between openers, processes included, is by an OS lock on the table file taken at open:
// exclusive admits no other opener, shared and read-only admit no exclusive opener. A conflict
// raises Error 3, a permission failure 1705, a missing file 1, a file that is not a table 15; every
// message names the path.

#include <cassert>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/bytes.h"
#include "engine/fs/file.h"
#include "engine/value/value.h"

namespace velk::engine::dbf {

enum class OpenMode { kShared, kExclusive, kReadOnly };

// Field types by their letter in the header.
namespace type {
inline constexpr char kCharacter = 'C', kNumeric = 'N', kFloat = 'F', kLogical = 'L', kDate = 'D',
                      kMemo = 'M', kInteger = 'I', kDouble = 'B', kCurrency = 'Y', kDateTime = 'T',
                      kGeneral = 'G', kPicture = 'P', kVarchar = 'V', kVarbinary = 'Q', kBlob = 'W',
                      kNullFlags = '0';
}  // namespace type

// What a caller asks for when creating a table.
struct FieldSpec {
  std::string name;  // at most 10 bytes; letters, digits, underscore; not starting with a digit
  char type = type::kCharacter;
  int width = 0;     // C: 1..254; N, F: 1..20; ignored for the fixed-width types
  int decimals = 0;  // N, F: 0, or at most width - 2 (room for the point and a digit)
  bool nullable = false;
  bool binary = false;  // text kept as bytes by code-page conversions of other programs
};

// A field as the table holds it.
struct Field {
  std::string name;  // as stored in the header
  char type = type::kCharacter;
  int width = 0;
  int decimals = 0;
  bool nullable = false;
  bool binary = false;
  int offset = 0;       // in the record; byte 0 is the deletion flag
  int null_bit = -1;    // bit of the hidden null-flags field, or -1
  int varlen_bit = -1;  // V and Q: bit telling that the last byte holds the length, or -1
};

struct CreateOptions {
  // 0 chooses: 0x30 when a field is nullable or a memo, else 0x03. Also accepted: 0x03 (no memo or
  // null fields allowed), 0x30.
  uint8_t version = 0;
  // Text of the backlink area of a 0x30 table: the path of the database container that registers
  // it.
  std::string backlink;
  uint32_t memo_block_size = 64;
};

class Table {
 public:
  static std::unique_ptr<Table> Open(const fs::Path& path, OpenMode mode);
  // Creates the table over any file of that name and leaves it open exclusively.
  static std::unique_ptr<Table> Create(const fs::Path& path, std::span<const FieldSpec> fields,
                                       const CreateOptions& options = {});
  ~Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  const fs::Path& path() const { return path_; }
  const fs::Path& memo_path() const { return memo_path_; }
  OpenMode mode() const { return mode_; }
  bool writable() const { return writable_; }
  uint8_t version() const { return version_; }
  uint8_t table_flags() const { return table_flags_; }
  bool structural_index_flag() const { return (table_flags_ & 0x01) != 0; }
  const std::string& backlink() const { return backlink_; }
  uint32_t record_length() const { return record_length_; }
  uint32_t header_length() const { return header_length_; }

  // The user's fields in stored order; the hidden null-flags field is never among them.
  const std::vector<Field>& fields() const { return fields_; }
  // Field by name, without regard to case; -1 when there is none.
  int FieldIndex(std::string_view name) const;

  // Records in the file, deleted ones included.
  uint32_t RecordCount() const { return count_; }
  // Re-reads the record count from the header and drops cached records, to see what other openers
  // appended.
  void Refresh();

  // The bytes of record `recno` (1-based), deletion flag first, valid until the next call on this
  // table. REQUIRES: 1 <= recno <= RecordCount().
  std::string_view Record(uint32_t recno) {
    // A record of the read window, when none is being edited or gathered, without a call: scans
    // and joins ask for record after record.
    if (recno - window_first_ < window_count_ && recno != edit_recno_ && recno <= count_ &&
        pending_.empty()) {
      last_read_ = recno;
      return std::string_view(
          window_.data() + static_cast<size_t>(recno - window_first_) * record_length_,
          record_length_);
    }
    return FetchRecord(recno);
  }
  // Whether every record reads as the file holds it: nothing gathered, edited or deferred in
  // memory. Then ReadRecords gives what Record gives.
  bool Settled() const { return pending_.empty() && edit_recno_ == 0 && dirty_first_ == 0; }
  // Copies records [first, first + count) from the file into `out` (count * record_length()
  // bytes). It changes nothing of the table, so threads other than the table's own may call it
  // at once, while nothing writes the table. REQUIRES: Settled(), count >= 1 and
  // first + count - 1 <= RecordCount().
  void ReadRecords(uint32_t first, uint32_t count, char* out) const;
  // Reads records of the file apart from the table object: threads may read with it while the
  // table's own thread writes other records of the table. Good while the table stays open and
  // no record is appended or removed; made when Settled(), and what it reads is what the file
  // holds.
  class Reader {
   public:
    uint32_t count() const { return count_; }
    uint32_t record_length() const { return record_length_; }
    // REQUIRES: count >= 1 and first + count - 1 <= count().
    void Read(uint32_t first, uint32_t count, char* out) const;

   private:
    friend class Table;
    const fs::File* file_ = nullptr;
    const fs::Path* path_ = nullptr;
    uint32_t header_length_ = 0;
    uint32_t record_length_ = 0;
    uint32_t count_ = 0;
  };
  Reader MakeReader() const;
  static bool IsDeleted(std::string_view record) { return !record.empty() && record[0] == '*'; }
  bool IsNull(std::string_view record, int field) const {
    const int bit = fields_[static_cast<size_t>(field)].null_bit;
    if (bit < 0) return false;
    const auto byte =
        static_cast<unsigned char>(record[static_cast<size_t>(null_flags_offset_ + bit / 8)]);
    return (byte >> (bit % 8)) & 1;
  }
  // Decodes one field of a record from Record(); memo fields read the memo file. A field number
  // that is not one of the table's (FieldIndex's -1 among them) raises kVariableNotFound.
  void Get(std::string_view record, int field, Value& out);
  Value Get(uint32_t recno, int field);
  // Whether Get would read the field as null, told from the null flags and the field's bytes:
  // only a number field is looked at further (garbage in it reads as null), and a memo field is
  // decoded as Get does. Raises what Get raises for a field that is not one of the table's.
  bool ReadsNull(std::string_view record, int field);
  // A plan for decoding the same fields of many records: one step a field, in record order, each
  // with the decoding its type, width and decimals allow. Build it once per scan.
  struct RowPlan {
    enum class Kind : uint8_t { kFixed, kText, kLogical, kDate, kNumber, kGet };
    struct Step {
      Kind kind = Kind::kGet;
      int offset = 0;
      int width = 0;
      int field = 0;
      int null_bit = -1;  // of the hidden null-flags field, or -1: a null reads as null
      // kFixed: a number of `places` integer places and `decimals` decimals, read as words; the
      // masks keep the bytes of the word that belong to the field.
      int8_t places = 0;
      int8_t decimals = 0;
      uint64_t keep = 0;
      uint64_t keep_decimals = 0;
      uint64_t scale = 1;  // 10^decimals
    };
    std::vector<Step> steps;
  };
  RowPlan Plan(std::span<const int> fields) const;
  // Decodes the planned fields of a record into `out`, indexed by field number: what Get gives.
  // REQUIRES: out.size() >= fields().size().
  void DecodeRow(std::string_view record, const RowPlan& plan, std::span<Value> out);

  // The raw bytes of a field (for key building and fast text paths).
  std::string_view FieldBytes(std::string_view record, int field) const {
    const Field& f = fields_[field];
    return record.substr(static_cast<size_t>(f.offset), static_cast<size_t>(f.width));
  }

  // Appends a blank record: blanks, zeros, false, blank dates, empty memos; no nulls. Returns its
  // number.
  uint32_t AppendBlank();
  // Appends a record with one value per user field (fewer: the rest blank). Returns its number.
  uint32_t Append(std::span<const Value> values);
  // Bulk loading: whole records (record_length() bytes, deletion flag first, built from
  // BlankRecord() with EncodeField) are gathered and written in large blocks, with the header count
  // after each block. Reads see the gathered records; every other write writes them first. Memo
  // fields cannot be filled this way (their blocks need Put or Append).
  // REQUIRES exclusive use: no other opener may append in between.
  void AppendRecord(std::string_view record);
  // AppendRecord of each of several whole records end to end, in turn, in one call.
  void AppendRecordBlock(std::string_view records);
  // Appends whole records (a multiple of record_length(), built as for AppendRecord) in one write
  // past the last record, the header count after it, with the care Append takes: other openers'
  // appends are serialised with it, and a failure part-way leaves the records and the count as
  // they were. Memo fields cannot be filled this way. Returns the number of the first.
  uint32_t AppendRecords(std::string_view records);
  // Writes the record being edited, the deferred records, then the gathered records (and the
  // header count), now.
  void FlushAppends();
  // Writes whole records (a multiple of record_length(), built by the caller as for AppendRecord)
  // over records [first, first + n) in one write, at once whatever the table defers: what
  // committing an edit of each would leave. The edit, the deferred and the gathered records are
  // written first. A failure leaves the records it did not reach as they were.
  // REQUIRES: 1 <= first and first + n - 1 <= RecordCount().
  void WriteRecords(uint32_t first, std::string_view records);

  // Deferred writes, for a table opened exclusively: no other opener can read the file meanwhile,
  // so between BeginDeferring and EndDeferring, Append, AppendRecords and the commits of edited
  // records change the table in memory (every read of this table sees them) and reach the file a
  // block at a time, when a block fills, before any other write, and at the end. EndDeferring
  // writes what is left and raises what a write raised; calls nest. On a table opened any other
  // way both do nothing and writes go through at once. DeferWrites is the scope to use.
  void BeginDeferring();
  void EndDeferring();
  bool deferring() const { return defer_depth_ > 0; }
  // Opens record `recno` for editing: the Puts into it stay in memory until CommitEdit, which
  // writes the record once, and only when a byte of it changed. Opening another record, and every
  // other write, commits it first; so does closing the table (where a failure cannot be reported:
  // a caller that needs to know commits first).
  void BeginEdit(uint32_t recno);
  void CommitEdit();
  // Writes a field's bytes into the record being edited, as CopyFieldBytes does (the caller vouches
  // for their form). REQUIRES: editing() != 0.
  void PutBytesInEdit(int field, const char* bytes) {
    assert(edit_recno_ != 0 && "PutBytesInEdit without BeginEdit");
    CopyFieldBytes(field, bytes, edit_.data());
  }
  uint32_t editing() const { return edit_recno_; }
  // A record with every field blank and no null flag set.
  std::string BlankRecord() const;
  // Stamps this date of last update now, and on every later write instead of today's
  // (reproducible files).
  void SetLastUpdate(int year, int month, int day);

  // Writes one field of a record. A null into a field that takes none raises 1581; a number too
  // wide for its field raises 39; a text longer than a character field is cut to the width.
  void Put(uint32_t recno, int field, const Value& value);
  void SetDeleted(uint32_t recno, bool deleted);

  // Keeps only the records not marked deleted, and the memo blocks they use. REQUIRES exclusive
  // use.
  void Pack();
  // Removes every record. REQUIRES exclusive use.
  void Zap();
  // The table file as it stands, in bytes that change whenever its records may have: the header's
  // record count and date of last update, the file's size and the time of its last change. An
  // index file that records them when written is current for as long as they are the same.
  std::string ChangeStamp();

  // Sets or clears the header flag telling other programs that a structural compound index exists.
  void SetStructuralIndexFlag(bool on);

  // Encodes a value into the bytes of a field (width bytes), for writers that build whole records.
  // Memo values cannot be encoded this way (they need the memo file): use Put.
  void EncodeField(int field, const Value& value, char* out) const;
  // Writes the width bytes at `bytes` into a field of a record and clears its null flag. For bytes
  // in the engine's own form (own_form.h) of a field of the same type, width and decimals, this is
  // what EncodeField writes for their value.
  void CopyFieldBytes(int field, const char* bytes, char* record) const {
    const Field& f = fields_[static_cast<size_t>(field)];
    bytes::CopySmall(record + f.offset, bytes, static_cast<size_t>(f.width));
    if (f.null_bit >= 0) {
      char& flags = record[null_flags_offset_ + f.null_bit / 8];
      flags = static_cast<char>(flags & ~(1 << (f.null_bit % 8)));
    }
  }

 private:
  Table() = default;
  void LoadHeader();
  // The invariants of the write states (above); nothing in a release build.
  void CheckStates() const;

  void OpenMemo();
  void RequireWritable() const;
  void RequireExclusive(const char* what) const;
  void WriteAt(uint64_t offset, const void* data, size_t n);
  void WriteHeaderCount();
  // Before a write: the record being edited is committed, and, unless the table defers its
  // writes, what it gathered is written.
  void BeforeWrite();
  // Records gathered in pending_ and the number of the last record the file holds.
  uint32_t PendingCount() const { return static_cast<uint32_t>(pending_.size() / record_length_); }
  uint32_t OnFile() const { return count_ - PendingCount(); }
  // Record() for every record but one of the read window.
  std::string_view FetchRecord(uint32_t recno);
  // Gathers whole records (one or more, end to end) past the last, for deferred or bulk appends;
  // returns the number of the last.
  uint32_t Gather(std::string_view records);
  // Writes the changed records of the read window.
  void FlushDirty();
  // Under the header lock: takes the count of records other openers appended.
  void TakeCountOnDisk();
  // Writes new records (and the end-of-file mark after them) where the file ends.
  void WriteRecordPastEnd(uint32_t recno, std::string_view rec_and_mark);
  // Cuts the file back after a failed write; a failure to cut is ignored.
  void TruncateQuietly(uint64_t size) noexcept;
  void TouchDate();
  std::string ReadMemo(std::string_view pointer_bytes, const Field& f);
  // Writes a memo value and returns the block number to store (0 for an empty value).
  uint32_t WriteMemo(std::string_view data, uint32_t old_block);
  // Whether the `.fpt` memo at `block` holds exactly `data`.
  bool SameMemo(std::string_view data, uint32_t block);
  void SetNullBit(char* record, int bit, bool on) const;
  void RewriteWithout(bool keep_records);
  void PutInEdit(int field, const Value& value);
  [[noreturn]] void Corrupt(const std::string& what) const;

  fs::Path path_;
  fs::Path memo_path_;
  OpenMode mode_ = OpenMode::kShared;
  bool writable_ = false;
  fs::File file_;
  fs::File memo_;
  uint8_t version_ = 0;
  uint8_t table_flags_ = 0;
  uint32_t count_ = 0;
  uint32_t header_length_ = 0;
  uint32_t record_length_ = 0;
  uint64_t file_size_ = 0;
  std::string backlink_;
  std::vector<Field> fields_;
  int null_flags_offset_ = -1;  // of the hidden null-flags field in the record
  int null_flags_width_ = 0;
  // 0 none; 'F' blocks with headers (.fpt); 'D' blocks ended by marks, '4' blocks with length
  // headers (.dbt); docs/formats/memo.md.
  char memo_kind_ = 0;
  uint32_t memo_block_size_ = 0;
  uint32_t memo_next_block_ = 0;
  bool date_touched_ = false;
  bool fixed_date_ = false;
  unsigned char last_update_[3] = {0, 0, 0};
  std::string pending_;  // records gathered by AppendRecord, not yet in the file
  // The record opened by BeginEdit (0: none), its bytes now and as the file holds them.
  uint32_t edit_recno_ = 0;
  std::string edit_;
  std::string edit_old_;
  int defer_depth_ = 0;
  // While deferring: the records of the read window changed in memory and not yet written, first
  // and last (0: none).
  uint32_t dirty_first_ = 0;
  uint32_t dirty_last_ = 0;

  // Read cache: a window of consecutive records.
  std::vector<char> window_;
  uint32_t window_first_ = 0;  // record number of window_[0]; 0 = empty
  uint32_t window_count_ = 0;
  uint32_t last_read_ = 0;
  std::string scratch_;
};

// Defers a table's writes for a scope (Table::BeginDeferring). Finish ends it and raises what a
// write raised; a scope left without Finish (by an exception) writes what it can and reports
// nothing, since an error is already on its way. The table must stay open for the scope.
class DeferWrites {
 public:
  explicit DeferWrites(Table& table) : table_(&table) { table.BeginDeferring(); }
  ~DeferWrites();
  DeferWrites(const DeferWrites&) = delete;
  DeferWrites& operator=(const DeferWrites&) = delete;
  void Finish();

 private:
  Table* table_;
};

}  // namespace velk::engine::dbf
