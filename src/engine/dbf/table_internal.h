#pragma once
// What the files of the table share inside the dbf folder: limits and flag bytes of the header
// (docs/formats/dbf.md), and small helpers on fields and records. Not for use outside it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/bytes.h"
#include "engine/dbf/table.h"
#include "engine/fs/file.h"

namespace velk::engine::dbf::internal {

using bytes::Be32;
using bytes::Le16;
using bytes::Le32;
using bytes::PutBe32;
using bytes::PutLe16;
using bytes::PutLe32;
using bytes::U;

inline constexpr size_t kFieldDescriptor = 32;
inline constexpr size_t kBacklinkSize = 263;
inline constexpr size_t kMaxFields = 255;
inline constexpr uint32_t kMaxRecordLength = 65500;
// Large enough that a scan makes few system calls, small enough to stay in the cache.
inline constexpr size_t kWindowBytes = 128 * 1024;
// Records gathered by bulk loading are written in blocks of this size.
inline constexpr size_t kAppendBlock = 1024 * 1024;
inline constexpr uint8_t kFlagSystem = 0x01, kFlagNullable = 0x02, kFlagBinary = 0x04;
inline constexpr uint8_t kTableHasCdx = 0x01, kTableHasMemo = 0x02;
inline constexpr uint8_t kCodePage1252 = 0x03;
inline constexpr uint32_t kFptHeader = 512;
// Openers that append lock the first bytes of the table header (the date and the record count)
// first, and openers that take memo blocks the next-free-block field of the memo header.
inline constexpr uint64_t kTableHeaderLock = 8;
inline constexpr uint64_t kMemoHeaderLock = 4;

// Holds the write lock on bytes [0, length) of a file while it lives; every opener waits for it.
class HeaderLock {
 public:
  HeaderLock(fs::File& file, uint64_t length) : file_(file), length_(length) {
    file_.LockRange(0, length_);
  }
  ~HeaderLock() { file_.UnlockRange(0, length_); }
  HeaderLock(const HeaderLock&) = delete;
  HeaderLock& operator=(const HeaderLock&) = delete;

 private:
  fs::File& file_;
  uint64_t length_;
};

// Versions 0x30 to 0x32 keep null flags in a hidden field and a backlink after the field list.
inline bool IsFamily30(uint8_t version) { return version >= 0x30 && version <= 0x32; }

inline bool IsMemoType(char t) {
  return t == type::kMemo || t == type::kGeneral || t == type::kPicture || t == type::kBlob;
}

inline bool IsFixedBinary(char t) {
  return t == type::kInteger || t == type::kDouble || t == type::kCurrency || t == type::kDateTime;
}

inline char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool SameName(std::string_view a, std::string_view b);
// "C(12)", "N(5,1)", "D": a field's type as messages show it.
std::string TypeText(const Field& f);
// The date of today as the header stores it: years since 1900, month, day.
void TodayYmd(unsigned char* out);
// Blanks, zeros or false in the bytes of `f` within `record`.
void BlankField(char* record, const Field& f);
// The block number of a memo field's pointer bytes, and back.
void EncodeMemoPointer(char* out, const Field& f, uint32_t block);
uint32_t DecodeMemoPointer(const char* p, const Field& f);
// Opens and locks a table file; the lock is what makes exclusive opens exclusive across processes.
// `writable` tells whether it could be opened for writing (a read-only file opens read-only).
// A fresh name beside `path` for a file that will be renamed over it.
fs::Path TempBeside(const fs::Path& path);
// The memo file beside a table, by the extension its version uses.
fs::Path MemoPathFor(const fs::Path& table, const char* ext);
// A new, empty `.fpt` memo file of `block_size` at `path`, synced (docs/formats/memo.md §3).
fs::File CreateEmptyFpt(const fs::Path& path, uint32_t block_size);
// Renames `tmp` over `target`; on failure removes `tmp` and raises.
void ReplaceOrDiscard(const fs::Path& tmp, const fs::Path& target);
fs::File OpenLocked(const fs::Path& path, OpenMode mode, bool& writable, int extra_flags = 0);

}  // namespace velk::engine::dbf::internal
