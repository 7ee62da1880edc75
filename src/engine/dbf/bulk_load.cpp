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
  if (count_ == UINT32_MAX) throw Error(kIoError, "the table is full: " + path_.string());
  CommitEdit();
  // One block's room, taken once: growing by doubling would hold two buffers at the peak.
  if (pending_.capacity() < kAppendBlock + record_length_ + 1) {
    pending_.reserve(kAppendBlock + record_length_ + 1);
  }
  pending_.append(record);
  ++count_;
  if (pending_.size() >= kAppendBlock) FlushAppends();
}

void Table::FlushAppends() {
  CommitEdit();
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
