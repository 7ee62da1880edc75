#pragma once
// A dBase table read as bytes, for the benchmark programs that stand outside the engine (the
// hand-written join, the conversion to CSV): the header and field descriptors, then the records
// streamed through one window (docs/formats/dbf.md §1-§4). No decoding and no checks beyond what
// keeps the reads inside the file: these programs read the files the benchmarks wrote.

#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velk::bench {

struct DbfField {
  std::string name;  // as stored
  char type = 'C';
  int offset = 0;  // within the record, the deletion flag being byte 0
  int width = 0;
  int decimals = 0;
  uint8_t flags = 0;
};

class DbfBytes {
 public:
  explicit DbfBytes(const std::string& path) : path_(path), file_(std::fopen(path.c_str(), "rb")) {
    if (!file_) throw std::runtime_error("cannot open " + path);
    std::string head(32, '\0');
    Read(head.data(), 32);
    records_ = U32(head, 4);
    header_length_ = U16(head, 8);
    record_length_ = U16(head, 10);
    if (header_length_ < 33 || record_length_ == 0) throw std::runtime_error(path + ": bad header");
    head.resize(header_length_);
    Read(head.data() + 32, header_length_ - 32);
    int offset = 1;
    for (size_t d = 32; d + 32 <= header_length_ && head[d] != '\r'; d += 32) {
      DbfField f;
      f.name.assign(head.data() + d, strnlen(head.data() + d, 11));
      f.type = head[d + 11];
      f.width = static_cast<uint8_t>(head[d + 16]);
      f.decimals = static_cast<uint8_t>(head[d + 17]);
      f.flags = static_cast<uint8_t>(head[d + 18]);
      f.offset = offset;
      offset += f.width;
      fields_.push_back(f);
    }
  }
  DbfBytes(const DbfBytes&) = delete;
  DbfBytes& operator=(const DbfBytes&) = delete;
  ~DbfBytes() { std::fclose(file_); }

  uint32_t records() const { return records_; }
  uint32_t record_length() const { return record_length_; }
  const std::vector<DbfField>& fields() const { return fields_; }
  // The field named `name` (any case); throws when there is none.
  const DbfField& Field(std::string_view name) const {
    for (const DbfField& f : fields_) {
      if (f.name.size() == name.size() && strncasecmp(f.name.data(), name.data(), name.size()) == 0)
        return f;
    }
    throw std::runtime_error(path_ + ": no field " + std::string(name));
  }

  // Calls `each(record)` for every record, deleted ones included, in file order; the record's
  // bytes are valid during the call only. Call once.
  template <class F>
  void Scan(F each) {
    const uint32_t per_window = std::max<uint32_t>(1, (1u << 20) / record_length_);
    std::vector<char> window(size_t{per_window} * record_length_);
    for (uint32_t done = 0; done < records_;) {
      const uint32_t n = std::min(per_window, records_ - done);
      Read(window.data(), size_t{n} * record_length_);
      for (uint32_t i = 0; i < n; ++i) each(window.data() + size_t{i} * record_length_);
      done += n;
    }
  }

 private:
  void Read(char* to, size_t n) {
    if (std::fread(to, 1, n, file_) != n) throw std::runtime_error(path_ + " is cut short");
  }
  static uint32_t Byte(const std::string& s, size_t at) { return static_cast<uint8_t>(s[at]); }
  static uint32_t U16(const std::string& s, size_t at) {
    return Byte(s, at) | Byte(s, at + 1) << 8;
  }
  static uint32_t U32(const std::string& s, size_t at) { return U16(s, at) | U16(s, at + 2) << 16; }

  std::string path_;
  std::FILE* file_;
  uint32_t records_ = 0;
  uint32_t header_length_ = 0;
  uint32_t record_length_ = 0;
  std::vector<DbfField> fields_;
};

}  // namespace velk::bench
