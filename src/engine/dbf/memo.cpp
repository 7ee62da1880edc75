/*
 * Keeps long texts in a second file beside the table, while the record holds only the number of
 * the block where a text starts. OpenMemo finds that file and settles which of three layouts it
 * has, and ReadMemo and WriteMemo branch on that choice. WriteMemo puts new text at the next free
 * block and returns its number, which the caller then stores with EncodeMemoPointer. Old blocks
 * are neither overwritten nor reused here. Block 0 stands for no text throughout.
 */
#include <fcntl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/dbf/table.h"
#include "engine/dbf/table_internal.h"
#include "engine/error.h"

namespace velk::engine::dbf {

using namespace internal;

namespace internal {

fs::Path MemoPathFor(const fs::Path& table, const char* ext) {
  fs::Path p = table;
  p.replace_extension(ext);
  return fs::Resolve(p);
}

// The block size must be 1 to 65535: it is a divisor here and is kept in two bytes, high byte
// first. The first free block is the header length divided by it and rounded up, so no text can
// land in the header. An existing file at the path makes the opening fail.
fs::File CreateEmptyFpt(const fs::Path& path, uint32_t block_size) {
  std::string mh(kFptHeader, '\0');
  PutBe32(U(mh.data()), (kFptHeader + block_size - 1) / block_size);
  mh[6] = static_cast<char>((block_size >> 8) & 0xFF);
  mh[7] = static_cast<char>(block_size & 0xFF);
  fs::File m = fs::File::Open(path, O_RDWR | O_CREAT | O_EXCL);
  m.WriteAt(0, mh.data(), mh.size());
  m.Sync();
  return m;
}

void ReplaceOrDiscard(const fs::Path& tmp, const fs::Path& target) {
  try {
    fs::ReplaceFile(tmp, target);
  } catch (...) {
    fs::RemoveQuietly(tmp);
    throw;
  }
}

// Writes 4 bytes or 10, by the field's width. In the wide form block 27 becomes eight blanks and
// "27", and block 0 becomes all blanks. Ten places are enough for the largest 32-bit number,
// 4294967295.
void EncodeMemoPointer(char* out, const Field& f, uint32_t block) {
  if (f.width == 4) {
    PutLe32(U(out), block);
    return;
  }
  std::memset(out, ' ', 10);
  if (block == 0) return;
  std::string s = std::to_string(block);
  std::memcpy(out + 10 - s.size(), s.data(), s.size());
}

// Skips whatever is not a digit, so a blank pointer gives 0. ReadMemo is stricter and refuses
// stray characters.
uint32_t DecodeMemoPointer(const char* p, const Field& f) {
  if (f.width == 4) return Le32(U(p));
  uint32_t b = 0;
  for (int i = 0; i < 10; ++i) {
    if (p[i] >= '0' && p[i] <= '9') b = b * 10 + static_cast<uint32_t>(p[i] - '0');
  }
  return b;
}
}  // namespace internal

// Run after LoadHeader, whose version and fields it uses. A table without memo fields keeps kind 0
// and opens no file; with them, a memo file that cannot be opened stops the table from opening.
void Table::OpenMemo() {
  memo_kind_ = 0;
  bool any = std::any_of(fields_.begin(), fields_.end(),
                         [](const Field& f) { return IsMemoType(f.type); });
  if (!any) return;
  bool dbt = version_ == 0x83 || version_ == 0x8B;
  memo_path_ = MemoPathFor(path_, dbt ? ".dbt" : ".fpt");
  // A table whose version calls for .fpt may still have only a .dbt beside it; that one is then
  // used, with its own layout.
  if (!dbt && !fs::FileExists(memo_path_) && fs::FileExists(MemoPathFor(path_, ".dbt"))) {
    memo_path_ = MemoPathFor(path_, ".dbt");
    dbt = true;
  }
  int err = 0;
  memo_ = fs::File::TryOpen(memo_path_, writable_ ? O_RDWR : O_RDONLY, err);
  // A memo file that cannot be written does not keep a writable table from being read.
  if (!memo_.is_open() && writable_) memo_ = fs::File::TryOpen(memo_path_, O_RDONLY, err);
  if (!memo_.is_open()) {
    throw Error(kMemoFileMissing, "Memo file is missing or invalid: " + memo_path_.string());
  }
  unsigned char h[32];
  if (memo_.Size() < 32) {
    throw Error(kMemoFileMissing, "Memo file is missing or invalid: " + memo_path_.string() +
                                      ": shorter than its header");
  }
  memo_.ReadAt(0, h, 32);
  if (dbt) {
    memo_next_block_ = Le32(h);
    uint16_t bs = Le16(h + 20);
    // Only version 0x8B with a nonzero size in its header has blocks with a length in front.
    // Everything else in a .dbt is 512-byte blocks ended by marks.
    memo_kind_ = (version_ == 0x8B && bs > 0) ? '4' : 'D';
    memo_block_size_ = memo_kind_ == '4' ? bs : 512;
  } else {
    memo_kind_ = 'F';
    memo_next_block_ = Be32(h);
    memo_block_size_ = static_cast<uint32_t>((h[6] << 8) | h[7]);
    // Zero would put every block at the start of the file and be a divisor in WriteMemo.
    if (memo_block_size_ == 0) {
      throw Error(kMemoFileMissing,
                  "Memo file is missing or invalid: " + memo_path_.string() + ": block size 0");
    }
  }
}

// Takes the raw bytes of the field. A pointer of 0 or blanks, or a table with no memo file open,
// gives an empty text rather than an error.
std::string Table::ReadMemo(std::string_view ptr, const Field& f) {
  uint32_t block = 0;
  if (f.width == 4) {
    block = Le32(U(ptr.data()));
  } else {
    for (char c : ptr) {
      if (c >= '0' && c <= '9') {
        // Tested before each digit is added, so the number cannot wrap: from 100000000 the next
        // step gives at most 1000000009, and a further digit is refused.
        if (block > 100000000u) Corrupt("memo pointer of field " + f.name + " is not a number");
        block = block * 10 + static_cast<uint32_t>(c - '0');
      } else if (c != ' ' && c != 0) {
        Corrupt("memo pointer of field " + f.name + " is not a number");
      }
    }
  }
  if (block == 0 || !memo_.is_open()) return {};
  uint64_t size = memo_.Size();
  uint64_t at = static_cast<uint64_t>(block) * memo_block_size_;
  auto bad = [&](const std::string& what) -> Error {
    return Error(kMemoFileMissing, "Memo file is missing or invalid: " + memo_path_.string() +
                                       ": block " + std::to_string(block) + " of field " + f.name +
                                       " " + what);
  };
  if (memo_kind_ == 'F' || memo_kind_ == '4') {
    if (at + 8 > size) throw bad("lies past the end of the memo file");
    unsigned char h[8];
    memo_.ReadAt(at, h, 8);
    uint64_t len;
    if (memo_kind_ == 'F') {
      len = Be32(h + 4);
    } else {
      uint32_t total = Le32(h + 4);
      // In this layout the length includes the 8 header bytes: 13 means 5 bytes of text. A total
      // below 8 would wrap in the subtraction.
      if (h[0] != 0xFF || h[1] != 0xFF || total < 8) throw bad("has no block header");
      len = total - 8;
    }
    // Both limits are tested before memory is asked for, so a damaged length cannot cause a huge
    // allocation.
    if (at + 8 + len > size) throw bad("runs past the end of the memo file");
    if (len > kMaxTextLength) throw bad("claims more bytes than a memo can hold");
    std::string out;
    try {
      out.resize(static_cast<size_t>(len));
    } catch (const std::bad_alloc&) {
      throw bad("claims more bytes than there is memory for");
    }
    if (len > 0) memo_.ReadAt(at + 8, out.data(), out.size());
    return out;
  }
  // Blocks ended by marks: the text runs to the first end-of-text mark.
  if (at >= size) throw bad("lies past the end of the memo file");
  std::string out;
  char buf[512];
  while (at < size) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(sizeof buf, size - at));
    memo_.ReadAt(at, buf, n);
    const char* end = static_cast<const char*>(std::memchr(buf, 0x1A, n));
    if (end) {
      out.append(buf, static_cast<size_t>(end - buf));
      return out;
    }
    if (out.size() + n > kMaxTextLength) throw bad("has no end mark within the longest memo");
    out.append(buf, n);
    at += n;
  }
  // The file ended before a mark was found; the text up to there is taken as the memo.
  return out;
}

// Returns the block the caller must store in the record. Empty text takes no block and gives 0,
// which ReadMemo turns back into empty text.
uint32_t Table::WriteMemo(std::string_view data, uint32_t old_block) {
  if (data.empty()) return 0;
  if (!memo_.is_open())
    throw Error(kMemoFileMissing, "Memo file is missing: " + memo_path_.string());
  const uint32_t bs = memo_block_size_;
  // Saving an unchanged text keeps its block, so the file does not grow. Only this layout has the
  // length SameMemo compares.
  if (memo_kind_ == 'F' && old_block != 0 && SameMemo(data, old_block)) return old_block;
  // The blocks are taken from the next free one under a lock on the memo header, so that two
  // openers never take the same ones. The data goes to blocks no record points to, the header's
  // next free block moves past them, and only then does the caller write the record's pointer: a
  // write cut short anywhere leaves the old value whole.
  fs::File& m = memo_;
  const HeaderLock lock(m, kMemoHeaderLock);
  unsigned char h[4];
  m.ReadAt(0, h, 4);
  // Read again under the lock, because another opener may have moved it since OpenMemo.
  memo_next_block_ = memo_kind_ == 'F' ? Be32(h) : Le32(h);
  const uint32_t block = memo_next_block_;
  std::string buf;
  if (memo_kind_ == 'F') {
    buf.assign(8, '\0');
    PutBe32(U(buf.data()), 1);  // a text block
    PutBe32(U(buf.data() + 4), static_cast<uint32_t>(data.size()));
    buf.append(data);
  } else if (memo_kind_ == '4') {
    buf.assign(8, '\0');
    buf[0] = buf[1] = static_cast<char>(0xFF);
    buf[2] = 0x08;
    PutLe32(U(buf.data() + 4), static_cast<uint32_t>(data.size() + 8));
    buf.append(data);
  } else {
    buf.assign(data);
    buf += "\x1A\x1A";
  }
  // Rounded up: with blocks of 64, 120 bytes of text and the 8 in front take exactly 2 blocks, and
  // one byte more takes 3.
  const uint64_t blocks = (buf.size() + bs - 1) / bs;
  if (static_cast<uint64_t>(block) * bs < (memo_kind_ == 'F' ? kFptHeader : bs)) {
    throw Error(kMemoFileMissing, "Memo file is missing or invalid: " + memo_path_.string() +
                                      ": the next free block lies in the header");
  }
  // Block numbers are 32 bits wide in the header and in the records.
  if (static_cast<uint64_t>(block) + blocks > 0xFFFFFFFFull) {
    throw Error(kIoError, "memo file is full: " + memo_path_.string());
  }
  // Padding to whole blocks lets the next text start at a block boundary.
  buf.resize(static_cast<size_t>(blocks * bs), '\0');
  m.WriteAt(static_cast<uint64_t>(block) * bs, buf.data(), buf.size());
  memo_next_block_ = static_cast<uint32_t>(block + blocks);
  if (memo_kind_ == 'F') {
    PutBe32(h, memo_next_block_);
  } else {
    PutLe32(h, memo_next_block_);
  }
  m.WriteAt(0, h, 4);
  return block;
}

// A block that lies past the end gives false instead of an error, so WriteMemo simply stores a new
// copy. Lengths are compared first, and the text is read only when they agree.
bool Table::SameMemo(std::string_view data, uint32_t block) {
  const uint64_t at = static_cast<uint64_t>(block) * memo_block_size_;
  if (at + 8 + data.size() > memo_.Size()) return false;
  unsigned char h[8];
  memo_.ReadAt(at, h, 8);
  if (Be32(h + 4) != data.size()) return false;
  std::string old(data.size(), '\0');
  memo_.ReadAt(at + 8, old.data(), old.size());
  return old == data;
}

}  // namespace velk::engine::dbf
