#include "tools/mkdemo/dbf_stream.h"

#include <cstring>

#include "engine/error.h"
#include "tools/mkdemo/model.h"

namespace velk::tools::demo {

DbfStream::DbfStream(const std::filesystem::path& path, const std::vector<StreamField>& fields,
                     int year, int month, int day)
    : path_(path), fields_(fields) {
  std::vector<engine::dbf::FieldSpec> specs;
  for (const auto& f : fields) {
    specs.push_back(
        {.name = f.name,
         .type = f.numeric ? engine::dbf::type::kNumeric : engine::dbf::type::kCharacter,
         .width = f.width,
         .decimals = f.decimals});
  }
  engine::dbf::CreateOptions options;
  options.version = 0x03;
  table_ = engine::dbf::Table::Create(path, specs, options);
  table_->SetLastUpdate(year, month, day);
  for (const auto& f : table_->fields()) offsets_.push_back(f.offset);
  record_ = table_->BlankRecord();
}

DbfStream::~DbfStream() {
  try {
    Close();
  } catch (const std::exception&) {
    // Reported to callers that close explicitly.
  }
}

void DbfStream::Begin() { std::memset(record_.data(), ' ', record_.size()); }

void DbfStream::Text(int field, std::string_view bytes) {
  const StreamField& f = fields_[static_cast<size_t>(field)];
  if (bytes.size() > static_cast<size_t>(f.width)) {
    throw ModelError(path_.filename().string() + " field " + f.name + ": '" + std::string(bytes) +
                     "' does not fit C(" + std::to_string(f.width) + ")");
  }
  std::memcpy(record_.data() + offsets_[static_cast<size_t>(field)], bytes.data(), bytes.size());
}

void DbfStream::Number(int field, int64_t scaled) {
  const StreamField& f = fields_[static_cast<size_t>(field)];
  char buf[32];
  int n = 0;
  bool neg = scaled < 0;
  uint64_t v = neg ? static_cast<uint64_t>(-(scaled + 1)) + 1 : static_cast<uint64_t>(scaled);
  // Digits from the right: the decimals, the point, then the whole part (at least one digit).
  for (int d = 0; d < f.decimals; ++d) {
    buf[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  if (f.decimals > 0) buf[n++] = '.';
  do {
    buf[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  if (neg) buf[n++] = '-';
  if (n > f.width) {
    throw ModelError(path_.filename().string() + " field " + f.name + ": " +
                     std::to_string(scaled) + " does not fit N(" + std::to_string(f.width) + "," +
                     std::to_string(f.decimals) + ")");
  }
  char* out = record_.data() + offsets_[static_cast<size_t>(field)] + f.width - 1;
  for (int i = 0; i < n; ++i) *out-- = buf[i];
}

void DbfStream::End() { table_->AppendRecord(record_); }

uint32_t DbfStream::count() const { return table_ ? table_->RecordCount() : closed_count_; }

void DbfStream::Close() {
  if (!table_) return;
  closed_count_ = table_->RecordCount();
  try {
    table_->FlushAppends();
  } catch (const engine::Error& e) {
    table_.reset();
    throw ModelError("cannot write " + path_.string() + ": " + e.what());
  }
  table_.reset();
}

}  // namespace velk::tools::demo
