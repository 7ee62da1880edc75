#include "tools/mkdemo/dbf_stream.h"

#include <cstring>

#include "engine/dbf/table.h"
#include "tools/mkdemo/model.h"

namespace velk::tools::demo {
namespace {

constexpr size_t kBufferBytes = 1 << 20;

}  // namespace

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
  {
    engine::dbf::CreateOptions options;
    options.version = 0x03;
    auto t = engine::dbf::Table::Create(path, specs, options);
    header_length_ = t->header_length();
    record_length_ = t->record_length();
    for (const auto& f : t->fields()) offsets_.push_back(f.offset);
  }
  file_ = std::fopen(path.c_str(), "r+b");
  if (file_ == nullptr) throw ModelError("cannot write " + path.string());
  if (std::fseek(file_, static_cast<long>(header_length_), SEEK_SET) != 0) {
    throw ModelError("cannot write " + path.string());
  }
  stamp_[0] = static_cast<unsigned char>(year - 1900);
  stamp_[1] = static_cast<unsigned char>(month);
  stamp_[2] = static_cast<unsigned char>(day);
  record_.assign(record_length_, ' ');
  buffer_.reserve(kBufferBytes + record_length_);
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

void DbfStream::End() {
  buffer_ += record_;
  ++count_;
  if (buffer_.size() >= kBufferBytes) Flush();
}

void DbfStream::Flush() {
  if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
    throw ModelError("cannot write " + path_.string());
  }
  buffer_.clear();
}

void DbfStream::Close() {
  if (file_ == nullptr) return;
  std::FILE* f = file_;
  Flush();
  buffer_ += '\x1A';
  Flush();
  unsigned char c[4] = {static_cast<unsigned char>(count_), static_cast<unsigned char>(count_ >> 8),
                        static_cast<unsigned char>(count_ >> 16),
                        static_cast<unsigned char>(count_ >> 24)};
  bool ok = std::fseek(f, 1, SEEK_SET) == 0 && std::fwrite(stamp_, 1, 3, f) == 3 &&
            std::fwrite(c, 1, 4, f) == 4;
  file_ = nullptr;
  ok = std::fclose(f) == 0 && ok;
  if (!ok) throw ModelError("cannot write " + path_.string());
}

}  // namespace velk::tools::demo
