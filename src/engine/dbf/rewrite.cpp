#include <fcntl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/dbf/table.h"
#include "engine/dbf/table_internal.h"
#include "engine/error.h"

namespace velk::engine::dbf {

using namespace internal;

void Table::Pack() {
  RequireExclusive("Pack");
  RewriteWithout(true);
}

void Table::Zap() {
  RequireExclusive("Zap");
  RewriteWithout(false);
}

// Builds the new table file beside the old one, locks it, and renames it into place; the old file
// stays whole until the rename. Memo blocks keep their numbers, so the memo file is not rewritten
// by Pack.
void Table::RewriteWithout(bool keep_records) {
  FlushAppends();
  std::string hdr(header_length_, '\0');
  file_.ReadAt(0, hdr.data(), header_length_);
  fs::Path tmp = TempBeside(path_);
  // Zap starts a fresh memo file; both new files are whole before either is renamed into place.
  bool new_memo = !keep_records && memo_.is_open() && memo_kind_ == 'F';
  fs::Path mtmp = TempBeside(memo_path_);
  fs::File memo_file;
  uint32_t first_block = 0;
  bool tmp_writable = false;
  try {
    if (new_memo) {
      first_block = (kFptHeader + memo_block_size_ - 1) / memo_block_size_;
      memo_file = CreateEmptyFpt(mtmp, memo_block_size_);
    }
    fs::File out_file = OpenLocked(tmp, OpenMode::kExclusive, tmp_writable, O_CREAT | O_EXCL);
    uint32_t kept = 0;
    uint64_t out = header_length_;
    if (keep_records) {
      std::string chunk;
      for (uint32_t r = 1; r <= count_; ++r) {
        std::string_view rec = Record(r);
        if (IsDeleted(rec)) continue;
        chunk.append(rec);
        ++kept;
        if (chunk.size() >= kWindowBytes) {
          out_file.WriteAt(out, chunk.data(), chunk.size());
          out += chunk.size();
          chunk.clear();
        }
      }
      chunk.push_back('\x1A');
      out_file.WriteAt(out, chunk.data(), chunk.size());
    } else {
      char eof = '\x1A';
      out_file.WriteAt(out, &eof, 1);
    }
    PutLe32(U(hdr.data() + 4), kept);
    if (fixed_date_) {
      std::memcpy(hdr.data() + 1, last_update_, 3);
    } else {
      TodayYmd(U(hdr.data() + 1));
    }
    out_file.WriteAt(0, hdr.data(), hdr.size());
    out_file.Sync();
    fs::ReplaceFile(tmp, path_);
    file_ = std::move(out_file);
    count_ = kept;
    file_size_ = file_.Size();
    window_first_ = 0;
    window_count_ = 0;
    date_touched_ = true;
  } catch (...) {
    fs::RemoveQuietly(tmp);
    fs::RemoveQuietly(mtmp);
    throw;
  }
  if (new_memo) {
    // A table with no records points at no block, so the old memo file beside it is consistent
    // too should this rename fail.
    ReplaceOrDiscard(mtmp, memo_path_);
    memo_ = std::move(memo_file);
    memo_next_block_ = first_block;
  }
}

}  // namespace velk::engine::dbf
