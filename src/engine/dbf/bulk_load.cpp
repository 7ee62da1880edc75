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

uint32_t Table::Gather(std::string_view record) {
  if (count_ == UINT32_MAX) throw Error(kIoError, "the table is full: " + path_.string());
  CommitEdit();
  // One block's room, taken once: growing by doubling would hold two buffers at the peak.
  if (pending_.capacity() < kAppendBlock + record_length_ + 1) {
    pending_.reserve(kAppendBlock + record_length_ + 1);
  }
  pending_.append(record);
  const uint32_t recno = ++count_;
  if (pending_.size() >= kAppendBlock) FlushAppends();
  return recno;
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
}

void Table::EndDeferring() {
  if (defer_depth_ == 0) return;
  if (--defer_depth_ == 0) FlushAppends();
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

void Table::FlushAppends() {
  CommitEdit();
  FlushDirty();
  if (pending_.empty()) return;
  uint32_t first = count_ - static_cast<uint32_t>(pending_.size() / record_length_) + 1;
  pending_.push_back('\x1A');
  try {
    WriteAt(header_length_ + static_cast<uint64_t>(first - 1) * record_length_, pending_.data(),
            pending_.size());
  } catch (...) {
    pending_.pop_back();
    throw;
  }
  pending_.clear();
  TouchDate();
  WriteHeaderCount();
}

}  // namespace velk::engine::dbf
