/*
 * Moves records between the table file and memory. FetchRecord looks for a record in the open
 * edit, then among gathered appends, then in the window of records last read, and only then in the
 * file. Changes run through BeginEdit, PutInEdit and CommitEdit, with Put wrapping all three for a
 * single value. While deferring, appended records wait in pending_ and changed ones in the window;
 * otherwise they are written at once. Direct appends take the header lock and write the record
 * count last, so several openers can append to one table.
 */
#include "engine/dbf/table.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "engine/dbf/table_internal.h"
#include "engine/error.h"

namespace velk::engine::dbf {

using namespace internal;

namespace internal {

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

// Gives texts such as "C(10)", "N(8,2)" or "D"; types of fixed width show no numbers.
std::string TypeText(const Field& f) {
  std::string s(1, f.type);
  if (f.type == type::kCharacter || f.type == type::kNumeric || f.type == type::kFloat ||
      f.type == type::kVarchar || f.type == type::kVarbinary) {
    s += "(" + std::to_string(f.width);
    if (f.decimals > 0) s += "," + std::to_string(f.decimals);
    s += ")";
  }
  return s;
}

// Writes three bytes: the year counted from 1900, the month from 1 and the day, in local time.
// 2024 is stored as 124.
void TodayYmd(unsigned char* out) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  out[0] = static_cast<unsigned char>(tm.tm_year % 256);
  out[1] = static_cast<unsigned char>(tm.tm_mon + 1);
  out[2] = static_cast<unsigned char>(tm.tm_mday);
}

// The same directory, so that the later rename stays within one file system. The process id keeps
// names of different processes apart, the serial those within one.
fs::Path TempBeside(const fs::Path& path) {
  static std::atomic<unsigned> serial{0};
  return path.parent_path() / (path.filename().string() + "." + std::to_string(getpid()) + "-" +
                               std::to_string(serial++) + ".tmp");
}

// A denied write falls back to reading, so callers that need to write must test writable
// afterwards. Other errors are thrown. Exclusive mode asks for the exclusive lock, the other modes
// for the shared one.
fs::File OpenLocked(const fs::Path& path, OpenMode mode, bool& writable, int extra_flags) {
  writable = false;
  fs::File f;
  int err = 0;
  if (mode != OpenMode::kReadOnly) {
    f = fs::File::TryOpen(path, O_RDWR | extra_flags, err);
    writable = f.is_open();
    if (err != 0 && err != EACCES && err != EROFS && err != EPERM) {
      throw Error(fs::OpenErrorCode(err),
                  std::string(err == ENOENT ? "File does not exist: " : "Cannot open ") +
                      path.string() +
                      (err == ENOENT ? "" : std::string(": ") + std::strerror(err)));
    }
  }
  // The extra flags are not passed on, so the fallback never creates a file.
  if (!f.is_open()) f = fs::File::Open(path, O_RDONLY);
  if (!f.TryLock(mode == OpenMode::kExclusive)) {
    throw Error(kFileInUse, "File is in use: " + path.string());
  }
  return f;
}

}  // namespace internal

// Does its checks in debug builds only. Gathered records are whole and already part of count_, and
// the dirty range lies inside the window and among the records on file. Deferring needs an
// exclusive, writable table, since another opener could not see records held in memory.
void Table::CheckStates() const {
#ifndef NDEBUG
  if (edit_recno_ != 0) {
    assert(edit_recno_ <= count_);
    assert(edit_.size() == record_length_ && edit_old_.size() == record_length_);
  }
  if (record_length_ == 0) {  // a header that never loaded: nothing can have been written
    assert(pending_.empty() && edit_recno_ == 0 && dirty_first_ == 0);
    return;
  }
  assert(pending_.size() % record_length_ == 0);
  assert(PendingCount() <= count_);
  assert(defer_depth_ == 0 || (mode_ == OpenMode::kExclusive && writable_));
  assert((dirty_first_ == 0) == (dirty_last_ == 0));
  if (dirty_first_ != 0) {
    assert(window_first_ != 0 && dirty_first_ >= window_first_ && dirty_first_ <= dirty_last_);
    assert(dirty_last_ < window_first_ + window_count_ && dirty_last_ <= OnFile());
  }
#endif
}

Table::~Table() {
  try {
    FlushAppends();
  } catch (const Error&) {
    // A caller that needs to know flushes before closing; a destructor cannot report.
  }
}

// Never returns; LoadHeader goes on after each test as if it had passed.
void Table::Corrupt(const std::string& what) const {
  throw Error(kNotATable, "Not a table: " + path_.string() + ": " + what);
}

// The path is set first because errors name it. Should loading fail, the unique_ptr frees the
// half-built table.
std::unique_ptr<Table> Table::Open(const fs::Path& path, OpenMode mode) {
  std::unique_ptr<Table> t(new Table());
  t->path_ = fs::Resolve(path);
  t->mode_ = mode;
  t->file_ = OpenLocked(t->path_, mode, t->writable_);
  t->LoadHeader();
  t->OpenMemo();
  return t;
}

// Ignores case and gives -1 when there is no such field. The index refers to fields_, where system
// fields do not appear.
int Table::FieldIndex(std::string_view name) const {
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (SameName(fields_[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

// Takes in what other openers have appended. The window is dropped because its records may have
// changed on disk.
void Table::Refresh() {
  FlushAppends();
  unsigned char h[4];
  file_.ReadAt(4, h, 4);
  uint32_t n = Le32(h);
  file_size_ = file_.Size();
  uint64_t holds = file_size_ > header_length_ ? (file_size_ - header_length_) / record_length_ : 0;
  // Unlike LoadHeader, a count the file cannot back is cut down instead of refused: 10 counted and
  // 8 held gives 8.
  count_ = static_cast<uint32_t>(std::min<uint64_t>(n, holds));
  window_first_ = 0;
  window_count_ = 0;
  CheckStates();
}

// The view points into one of the table's own buffers, which a later fetch or edit may overwrite,
// so callers copy what they need to keep.
std::string_view Table::FetchRecord(uint32_t recno) {
  if (recno == edit_recno_ && recno != 0) return edit_;
  if (recno == 0 || recno > count_) {
    throw Error(kRecordOutOfRange,
                "Record is out of range: " + std::to_string(recno) + " in " + path_.string());
  }
  const uint32_t on_file = OnFile();
  if (recno > on_file) {  // gathered, not yet written
    // With 100 records on file, record 103 is at index 2 of the gathered ones.
    return std::string_view(
        pending_.data() + static_cast<size_t>(recno - on_file - 1) * record_length_,
        record_length_);
  }
  if (window_first_ != 0 && recno >= window_first_ && recno < window_first_ + window_count_) {
    last_read_ = recno;
    return std::string_view(
        window_.data() + static_cast<size_t>(recno - window_first_) * record_length_,
        record_length_);
  }
  // A run of consecutive reads gets a large window; a lone read fetches its own record only.
  uint32_t n = 1;
  // A neighbour of the last record read, on either side, counts as part of a scan, and so does a
  // return to record 1.
  if (last_read_ != 0 && (recno == last_read_ + 1 || recno + 1 == last_read_ || recno == 1)) {
    n = std::max<uint32_t>(1, static_cast<uint32_t>(kWindowBytes / record_length_));
  }
  uint32_t first = recno;
  // The window is placed to end at the record asked for: with n of 50, record 120 loads from 71,
  // and record 30 from 1.
  if (recno + 1 == last_read_ && n > 1) first = recno >= n ? recno - n + 1 : 1;  // backward scan
  n = std::min(n, on_file - first + 1);
  // The window may hold changes not yet written, and refilling it would lose them.
  FlushDirty();
  window_.resize(static_cast<size_t>(n) * record_length_);
  file_.ReadAt(header_length_ + static_cast<uint64_t>(first - 1) * record_length_, window_.data(),
               window_.size());
  window_first_ = first;
  window_count_ = n;
  last_read_ = recno;
  return std::string_view(window_.data() + static_cast<size_t>(recno - first) * record_length_,
                          record_length_);
}

void Table::ReadRecords(uint32_t first, uint32_t count, char* out) const {
  MakeReader().Read(first, count, out);
}

// The reader borrows the file and path by pointer, so the table must outlive it. It keeps the
// count of this moment, so records appended later are out of its range. Nothing may be held in
// memory, as it reads the file only.
Table::Reader Table::MakeReader() const {
  assert(Settled() && "a reader of records held in memory");
  Reader r;
  r.file_ = &file_;
  r.path_ = &path_;
  r.header_length_ = header_length_;
  r.record_length_ = record_length_;
  r.count_ = count_;
  return r;
}

void Table::Reader::Read(uint32_t first, uint32_t count, char* out) const {
  // Summed in 64 bits so that large values cannot wrap. With 7 records, first 5 and count 3 pass,
  // while count 4 is refused, as is a count of 0.
  if (first == 0 || count == 0 || first - 1 + static_cast<uint64_t>(count) > count_) {
    throw Error(kRecordOutOfRange,
                "Record is out of range: " + std::to_string(first) + " in " + path_->string());
  }
  file_->ReadAt(header_length_ + static_cast<uint64_t>(first - 1) * record_length_, out,
                static_cast<size_t>(count) * record_length_);
}

Value Table::Get(uint32_t recno, int field) {
  Value v;
  Get(Record(recno), field, v);
  return v;
}

void Table::RequireWritable() const {
  if (!writable_) {
    throw Error(kCannotUpdate, "Cannot update the table: " + path_.string() + " is read-only");
  }
}

void Table::RequireExclusive(const char* what) const {
  RequireWritable();
  if (mode_ != OpenMode::kExclusive) {
    throw Error(kExclusiveRequired,
                std::string(what) + " needs the table opened exclusively: " + path_.string());
  }
}

void Table::WriteAt(uint64_t offset, const void* data, size_t n) { file_.WriteAt(offset, data, n); }

// Writes the date once and then skips, until SetLastUpdate clears date_touched_ to have it written
// again.
void Table::TouchDate() {
  if (date_touched_) return;
  unsigned char ymd[3];
  if (fixed_date_) {
    std::memcpy(ymd, last_update_, 3);
  } else {
    TodayYmd(ymd);
  }
  WriteAt(1, ymd, 3);
  date_touched_ = true;
}

// From here on this date is written in place of today's. On a read-only table it is only
// remembered.
void Table::SetLastUpdate(int year, int month, int day) {
  last_update_[0] = static_cast<unsigned char>((year - 1900) % 256);
  last_update_[1] = static_cast<unsigned char>(month);
  last_update_[2] = static_cast<unsigned char>(day);
  fixed_date_ = true;
  date_touched_ = false;
  if (writable_) TouchDate();
}

// The new bytes go past the end first, the end-of-file mark they replace next, in a write of one
// byte, and the record count last; a failure part-way cuts the file back to its old length, so the
// records and the count are as they were.
void Table::WriteRecordPastEnd(uint32_t recno, std::string_view rec_and_mark) {
  // The caller holds the header lock and passes the number right after the last record, with bytes
  // that end in the end mark. Three records of 20 bytes come as 61 bytes, and from record 101 the
  // count becomes 103.
  uint64_t at = header_length_ + static_cast<uint64_t>(recno - 1) * record_length_;
  uint64_t old_size = file_.Size();
  const auto records = static_cast<uint32_t>((rec_and_mark.size() - 1) / record_length_);
  try {
    file_.WriteAt(at + 1, rec_and_mark.data() + 1, rec_and_mark.size() - 1);
    file_.WriteAt(at, rec_and_mark.data(), 1);
    count_ = recno + records - 1;
    WriteHeaderCount();
  } catch (...) {
    count_ = recno - 1;
    TruncateQuietly(old_size);
    throw;
  }
}

void Table::TruncateQuietly(uint64_t size) noexcept {
  try {
    file_.Truncate(size);
  } catch (const Error&) {
    // Bytes past the record count are never read; leaving them is harmless.
  }
}

void Table::WriteHeaderCount() {
  unsigned char c[4];
  PutLe32(c, count_);
  WriteAt(4, c, 4);
}

// Called under the header lock, so the count cannot move before it is used. It is only ever
// raised, and no further than the whole records in the file.
void Table::TakeCountOnDisk() {
  unsigned char c[4];
  file_.ReadAt(4, c, 4);
  uint32_t on_disk = Le32(c);
  if (on_disk > count_) {
    uint64_t holds = (file_.Size() - header_length_) / record_length_;
    count_ = static_cast<uint32_t>(std::min<uint64_t>(on_disk, holds));
  }
}

// While deferring only the open edit is closed, and gathered records go on waiting; otherwise
// everything held is written out.
void Table::BeforeWrite() {
  if (deferring()) {
    CommitEdit();
  } else {
    FlushAppends();
  }
}

uint32_t Table::AppendBlank() { return Append({}); }

// Values fill the fields from the first on, and the remaining ones stay blank. Returns the number
// of the new record.
uint32_t Table::Append(std::span<const Value> values) {
  RequireWritable();
  BeforeWrite();
  if (values.size() > fields_.size()) {
    throw Error(kInvalidArgument, "more values than fields for " + path_.string());
  }
  std::string rec(record_length_, ' ');
  // The null flags must be zeroed, because the blanks the record was filled with are 0x20 and
  // would set a bit in each byte.
  if (null_flags_offset_ >= 0) {
    std::memset(rec.data() + null_flags_offset_, 0, static_cast<size_t>(null_flags_width_));
  }
  for (size_t i = 0; i < fields_.size(); ++i) BlankField(rec.data(), fields_[i]);
  for (size_t i = 0; i < values.size(); ++i) {
    const Field& f = fields_[i];
    if (IsMemoType(f.type) && !values[i].is_null()) {
      if (!values[i].is_text()) EncodeField(static_cast<int>(i), values[i], rec.data());
      EncodeMemoPointer(rec.data() + f.offset, f, WriteMemo(values[i].text(), 0));
    } else {
      EncodeField(static_cast<int>(i), values[i], rec.data());
    }
  }
  // Memo texts have already gone to their file at this point; only the record itself waits.
  if (deferring()) return Gather(rec);
  // Appends are serialised between openers: the count is read, the record written past the last
  // one and the count written back while no other opener can do the same.
  const HeaderLock lock(file_, kTableHeaderLock);
  TakeCountOnDisk();
  // One more would wrap to 0, the number that stands for no record.
  if (count_ == UINT32_MAX) throw Error(kIoError, "the table is full: " + path_.string());
  uint32_t recno = count_ + 1;
  rec.push_back('\x1A');
  TouchDate();
  WriteRecordPastEnd(recno, rec);
  rec.pop_back();
  // A record that directly follows the window is added to it, so reading it back needs no file
  // access. The size test keeps the window from growing with every append.
  if (window_first_ != 0 && recno == window_first_ + window_count_ &&
      window_.size() < kWindowBytes) {
    window_.insert(window_.end(), rec.begin(), rec.end());
    ++window_count_;
  }
  return recno;
}

// Takes finished record bytes in this table's layout and checks only their total length. Returns
// the number of the first one; for empty input that is the number the next record would get.
uint32_t Table::AppendRecords(std::string_view records) {
  RequireWritable();
  BeforeWrite();
  if (records.empty()) return count_ + 1;
  if (records.size() % record_length_ != 0) {
    throw Error(kInvalidArgument, "records of " + std::to_string(record_length_) +
                                      " bytes expected for " + path_.string());
  }
  const auto n = static_cast<uint32_t>(records.size() / record_length_);
  if (deferring()) {
    // Compared by subtraction, since the sum could wrap.
    if (n > UINT32_MAX - count_) throw Error(kIoError, "the table is full: " + path_.string());
    const uint32_t first = count_ + 1;
    Gather(records);
    return first;
  }
  // As Append, for many records at once: the count is read, the records written past the last
  // one and the count written back under the header lock.
  const HeaderLock lock(file_, kTableHeaderLock);
  TakeCountOnDisk();
  if (n > UINT32_MAX - count_) throw Error(kIoError, "the table is full: " + path_.string());
  const uint32_t first = count_ + 1;
  scratch_.assign(records);
  scratch_.push_back('\x1A');
  TouchDate();
  WriteRecordPastEnd(first, scratch_);
  return first;
}

// A value for the record already being edited joins that edit and waits for its CommitEdit. For
// any other record the whole cycle runs here, and a value that fails drops the edit, so nothing of
// it is written.
void Table::Put(uint32_t recno, int field, const Value& value) {
  const bool through = recno != edit_recno_ || recno == 0;
  if (through) BeginEdit(recno);
  try {
    PutInEdit(field, value);
  } catch (...) {
    if (through) edit_recno_ = 0;
    throw;
  }
  if (through) CommitEdit();
}

// Keeps two copies: edit_ takes the changes, and edit_old_ lets CommitEdit see whether there were
// any.
void Table::BeginEdit(uint32_t recno) {
  RequireWritable();
  BeforeWrite();
  std::string_view cur = Record(recno);
  edit_.assign(cur);
  edit_old_.assign(cur);
  edit_recno_ = recno;
  CheckStates();
}

// Needs an open edit. Changes only the buffer, except that memo text goes to the memo file at
// once.
void Table::PutInEdit(int field, const Value& value) {
  char* rec = edit_.data();
  const Field& f = fields_[field];
  // A value that does not fit leaves the field (and its null flag) as it was.
  const std::string field_was(rec + f.offset, static_cast<size_t>(f.width));
  const std::string flags_was =
      null_flags_offset_ >= 0
          ? std::string(rec + null_flags_offset_, static_cast<size_t>(null_flags_width_))
          : std::string();
  try {
    if (IsMemoType(f.type)) {
      // Read before the pointer is overwritten, so that WriteMemo can keep the block of an
      // unchanged text.
      uint32_t old = DecodeMemoPointer(rec + f.offset, f);
      if (value.is_null()) {
        EncodeField(field, value, rec);
      } else {
        if (!value.is_text()) EncodeField(field, value, rec);
        if (f.null_bit >= 0) SetNullBit(rec, f.null_bit, false);
        EncodeMemoPointer(rec + f.offset, f, WriteMemo(value.text(), old));
      }
    } else {
      EncodeField(field, value, rec);
    }
  } catch (...) {
    std::memcpy(rec + f.offset, field_was.data(), field_was.size());
    if (!flags_was.empty())
      std::memcpy(rec + null_flags_offset_, flags_was.data(), flags_was.size());
    throw;
  }
}

// Sends the edit to wherever the record lives: among the gathered ones, in the window while
// deferring, or to the file. An unchanged record is not written and leaves the date alone.
void Table::CommitEdit() {
  CheckStates();
  if (edit_recno_ == 0) return;
  const uint32_t recno = edit_recno_;
  edit_recno_ = 0;
  if (edit_ == edit_old_) return;
  const uint32_t on_file = OnFile();
  if (recno > on_file) {  // a gathered record: written with the others
    std::memcpy(pending_.data() + static_cast<size_t>(recno - on_file - 1) * record_length_,
                edit_.data(), edit_.size());
    return;
  }
  const bool in_window =
      window_first_ != 0 && recno >= window_first_ && recno < window_first_ + window_count_;
  if (deferring() && in_window) {
    std::memcpy(window_.data() + static_cast<size_t>(recno - window_first_) * record_length_,
                edit_.data(), edit_.size());
    // One range covers all changes: edits of records 12 and 40 mark 12 to 40, including the
    // unchanged ones between.
    dirty_first_ = dirty_first_ == 0 ? recno : std::min(dirty_first_, recno);
    dirty_last_ = std::max(dirty_last_, recno);
    CheckStates();
    return;
  }
  WriteAt(header_length_ + static_cast<uint64_t>(recno - 1) * record_length_, edit_.data(),
          edit_.size());
  TouchDate();
  // The window follows the file, so later reads see the new bytes.
  if (window_first_ != 0 && recno >= window_first_ && recno < window_first_ + window_count_) {
    std::memcpy(window_.data() + static_cast<size_t>(recno - window_first_) * record_length_,
                edit_.data(), edit_.size());
  }
}

void Table::SetDeleted(uint32_t recno, bool deleted) {
  RequireWritable();
  // The flag is written straight to the file, so a gathered record has to be there first.
  FlushAppends();
  // Fetched for the range check, which throws before anything is written. It may also load the
  // window, which is why the flag is set there too.
  Record(recno);
  char flag = deleted ? '*' : ' ';
  WriteAt(header_length_ + static_cast<uint64_t>(recno - 1) * record_length_, &flag, 1);
  TouchDate();
  if (window_first_ != 0 && recno >= window_first_ && recno < window_first_ + window_count_) {
    window_[static_cast<size_t>(recno - window_first_) * record_length_] = flag;
  }
}

// Made of 23 bytes: the date and record count from the header, then file size and modification
// time at 8 each. Meant to be compared for equality. Held records are written first so that they
// show in it.
std::string Table::ChangeStamp() {
  FlushAppends();
  std::string s(7, '\0');
  file_.ReadAt(1, s.data(), 7);
  for (uint64_t v : {file_.Size(), static_cast<uint64_t>(file_.ModifiedNs())}) {
    unsigned char b[8];
    PutLe32(b, static_cast<uint32_t>(v));
    PutLe32(b + 4, static_cast<uint32_t>(v >> 32));
    s.append(reinterpret_cast<const char*>(b), sizeof b);
  }
  return s;
}

// Changes one bit of the flag byte LoadHeader reads at 28, and writes nothing when it already has
// the wanted value.
void Table::SetStructuralIndexFlag(bool on) {
  RequireWritable();
  uint8_t f = on ? (table_flags_ | kTableHasCdx) : (table_flags_ & ~kTableHasCdx);
  if (f == table_flags_) return;
  table_flags_ = f;
  WriteAt(28, &table_flags_, 1);
}

}  // namespace velk::engine::dbf
