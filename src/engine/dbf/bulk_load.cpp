#include <fcntl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/dbf/table.h"
#include "engine/dbf/table_internal.h"
#include "engine/error.h"

namespace velk::engine::dbf {

using namespace internal;

void Table::AppendRecord(std::string_view record) {
  RequireExclusive("Bulk loading");
  if (record.size() != record_length_) {
    throw Error(kInvalidArgument, "a record of " + std::to_string(record.size()) + " bytes for " +
                                      path_.string() + " whose records have " +
                                      std::to_string(record_length_));
  }
  Gather(record);
}

void Table::AppendRecordBlock(std::string_view records) {
  RequireExclusive("Bulk loading");
  if (records.size() % record_length_ != 0) {
    throw Error(kInvalidArgument, "records of " + std::to_string(records.size()) + " bytes for " +
                                      path_.string() + " whose records have " +
                                      std::to_string(record_length_));
  }
  Gather(records);
}

uint32_t Table::Gather(std::string_view records) {
  while (!records.empty()) {
    if (count_ == UINT32_MAX) throw Error(kIoError, "the table is full: " + path_.string());
    CommitEdit();
    // A full block is written before a record joins the next one, so that a failure to write it
    // leaves that record out and the count as it was.
    if (pending_.size() >= kAppendBlock) FlushAppends();
    // One block's room, taken once: growing by doubling would hold two buffers at the peak.
    if (pending_.capacity() < kAppendBlock + record_length_ + 1) {
      pending_.reserve(kAppendBlock + record_length_ + 1);
    }
    // The records up to the one that fills the block.
    const size_t room = (kAppendBlock - pending_.size() + record_length_ - 1) / record_length_;
    const size_t n =
        std::min({records.size() / record_length_, room, static_cast<size_t>(UINT32_MAX - count_)});
    pending_.append(records.substr(0, n * record_length_));
    count_ += static_cast<uint32_t>(n);
    records.remove_prefix(n * record_length_);
    CheckStates();
  }
  return count_;
}

void Table::FlushDirty() {
  if (dirty_first_ == 0) return;
  const uint32_t first = dirty_first_, last = dirty_last_;
  dirty_first_ = dirty_last_ = 0;
  try {
    WriteAt(header_length_ + static_cast<uint64_t>(first - 1) * record_length_,
            window_.data() + static_cast<size_t>(first - window_first_) * record_length_,
            static_cast<size_t>(last - first + 1) * record_length_);
    TouchDate();
  } catch (...) {
    // The file holds what it holds: reads go to it again.
    window_first_ = 0;
    window_count_ = 0;
    throw;
  }
}

void Table::BeginDeferring() {
  if (mode_ == OpenMode::kExclusive && writable_) ++defer_depth_;
  CheckStates();
}

void Table::EndDeferring() {
  if (defer_depth_ == 0) return;
  if (--defer_depth_ == 0) FlushAppends();
  CheckStates();
}

DeferWrites::~DeferWrites() {
  if (table_ == nullptr) return;
  try {
    table_->EndDeferring();
  } catch (const Error&) {
    // The error that left the scope is the one reported.
  }
}

void DeferWrites::Finish() {
  Table* t = table_;
  table_ = nullptr;
  t->EndDeferring();
}

void Table::WriteRecords(uint32_t first, std::string_view records) {
  RequireWritable();
  if (records.size() % record_length_ != 0) {
    throw Error(kInvalidArgument, "records of " + std::to_string(records.size()) + " bytes for " +
                                      path_.string() + " whose records have " +
                                      std::to_string(record_length_));
  }
  const auto n = static_cast<uint32_t>(records.size() / record_length_);
  if (n == 0) return;
  if (first == 0 || first - 1 + static_cast<uint64_t>(n) > count_) {
    throw Error(kRecordOutOfRange,
                "Record is out of range: " + std::to_string(first) + " in " + path_.string());
  }
  FlushAppends();
  try {
    WriteAt(header_length_ + static_cast<uint64_t>(first - 1) * record_length_, records.data(),
            records.size());
    TouchDate();
  } catch (...) {
    // Part of the write may have reached the file: reads go to it again.
    window_first_ = 0;
    window_count_ = 0;
    throw;
  }
  // The read window's copies of the records written.
  const uint32_t from = std::max(first, window_first_);
  const uint32_t to = std::min(first + n, window_first_ + window_count_);
  if (window_first_ != 0 && from < to) {
    std::memcpy(window_.data() + static_cast<size_t>(from - window_first_) * record_length_,
                records.data() + static_cast<size_t>(from - first) * record_length_,
                static_cast<size_t>(to - from) * record_length_);
  }
  CheckStates();
}

void Table::FlushAppends() {
  CommitEdit();
  FlushDirty();
  if (pending_.empty()) return;
  // As for one record written past the end: the records first, the byte over the old end-of-file
  // mark next, the date and count last. A failure cuts the file back to its old length, so the
  // file holds the records and the count it held; the records stay gathered for the next write.
  const uint64_t at = header_length_ + static_cast<uint64_t>(OnFile()) * record_length_;
  const uint64_t old_size = file_.Size();
  pending_.push_back('\x1A');
  try {
    WriteAt(at + 1, pending_.data() + 1, pending_.size() - 1);
    WriteAt(at, pending_.data(), 1);
    TouchDate();
    WriteHeaderCount();
  } catch (...) {
    pending_.pop_back();
    TruncateQuietly(old_size);
    throw;
  }
  pending_.clear();
  CheckStates();
}

}  // namespace velk::engine::dbf
