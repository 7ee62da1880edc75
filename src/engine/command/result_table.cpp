#include "engine/command/result_table.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "engine/dbf/copy.h"
#include "engine/error.h"

namespace velk::engine::command {
namespace {

constexpr size_t kBlockBytes = 1 << 20;

bool HasMemo(const std::vector<dbf::FieldSpec>& specs) {
  return std::any_of(specs.begin(), specs.end(), [](const dbf::FieldSpec& f) {
    return f.type == dbf::type::kMemo || f.type == dbf::type::kGeneral ||
           f.type == dbf::type::kBlob;
  });
}

void WriteAll(int fd, const char* data, size_t n, uint64_t offset, const fs::Path& path) {
  while (n > 0) {
    ssize_t w = ::pwrite(fd, data, n, static_cast<off_t>(offset));
    if (w < 0) {
      if (errno == EINTR) continue;
      throw Error(kIoError,
                  "Error writing the file " + path.string() + ": " + std::strerror(errno));
    }
    data += w;
    n -= static_cast<size_t>(w);
    offset += static_cast<uint64_t>(w);
  }
}

}  // namespace

std::string AliasOf(const fs::Path& path) {
  std::string a = path.stem().string();
  for (char& c : a) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) c = '_';
  }
  if (a.empty() || std::isdigit(static_cast<unsigned char>(a[0]))) a.insert(a.begin(), '_');
  return a;
}

ResultTable::ResultTable(Session& session, const fs::Path& path,
                         const std::vector<dbf::FieldSpec>& specs, container::Database* database)
    : path_(fs::Resolve(path)), database_(database), name_(path_.stem().string()) {
  session.CloseFile(path_);
  if (WorkArea* a = session.Find(AliasOf(path_))) session.CloseArea(a->number());
  if (database_ != nullptr) {
    table_ = database_->CreateTable(name_, path_, specs, {});
  } else {
    table_ = dbf::Table::Create(path_, specs);
  }
  path_ = table_->path();
  blank_ = std::string(table_->record_length(), ' ');
  // The null flags are the bytes after the last field; every row sets its own bits.
  size_t fields_end = 1;
  for (const auto& f : table_->fields()) {
    fields_end = std::max(fields_end, static_cast<size_t>(f.offset + f.width));
  }
  for (size_t i = fields_end; i < blank_.size(); ++i) blank_[i] = '\0';
  for (size_t i = 0; i < table_->fields().size(); ++i) {
    const dbf::Field& f = table_->fields()[i];
    if (f.type != dbf::type::kMemo && f.type != dbf::type::kGeneral && f.type != dbf::type::kBlob) {
      table_->EncodeField(static_cast<int>(i), dbf::BlankValue(f), blank_.data());
    }
  }
  if (!HasMemo(specs)) {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) {
      throw Error(kAccessDenied, "File access is denied: " + path_.string());
    }
    buffer_.reserve(kBlockBytes + table_->record_length());
  }
}

ResultTable::~ResultTable() {
  if (committed_) return;
  if (fd_ >= 0) ::close(fd_);
  fs::Path memo = table_ ? table_->memo_path() : fs::Path();
  table_.reset();
  if (database_ != nullptr) database_->Remove(name_, false);
  try {
    fs::Delete(path_);
    if (!memo.empty()) fs::Delete(memo);
    fs::Path cdx = path_;
    fs::Delete(cdx.replace_extension(".cdx"));
  } catch (const Error&) {
    // A file that cannot be removed stays; the error that brought us here is the one to report.
  }
}

void ResultTable::Write(std::string_view record) {
  buffer_.insert(buffer_.end(), record.begin(), record.end());
  ++rows_;
  if (buffer_.size() >= kBlockBytes) Flush();
}

void ResultTable::WriteValues(std::span<const Value> values) {
  table_->Append(values);
  ++rows_;
}

void ResultTable::Flush() {
  if (buffer_.empty()) return;
  WriteAll(fd_, buffer_.data(), buffer_.size(), table_->header_length() + written_, path_);
  written_ += buffer_.size();
  buffer_.clear();
}

fs::Path ResultTable::Commit() {
  if (fd_ >= 0) {
    buffer_.push_back('\x1A');
    Flush();
    unsigned char count[4];
    for (int i = 0; i < 4; ++i) count[i] = static_cast<unsigned char>((rows_ >> (8 * i)) & 0xFF);
    WriteAll(fd_, reinterpret_cast<const char*>(count), 4, 4, path_);
    if (::close(fd_) != 0) {
      fd_ = -1;
      throw Error(kIoError, "Error writing the file " + path_.string());
    }
    fd_ = -1;
  }
  table_.reset();
  committed_ = true;
  return path_;
}

}  // namespace velk::engine::command
