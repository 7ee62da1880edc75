#pragma once
// A dBase table read whole into memory, for the benchmark programs that stand outside the engine
// (the hand-written join, the conversion to CSV): the header, the field descriptors and the
// records as bytes (docs/formats/dbf.md §2-§4). No decoding, no checks beyond what keeps the reads
// inside the file: these programs read the files the benchmarks wrote.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <strings.h>
#include <vector>

namespace velk::bench {

struct DbfField {
  std::string name;  // as stored, upper case
  char type = 'C';
  int offset = 0;  // within the record, the deletion flag being byte 0
  int width = 0;
  int decimals = 0;
  uint8_t flags = 0;
};

class DbfBytes {
 public:
  explicit DbfBytes(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) throw std::runtime_error("cannot open " + path);
    std::fseek(f, 0, SEEK_END);
    bytes_.resize(static_cast<size_t>(std::ftell(f)));
    std::fseek(f, 0, SEEK_SET);
    const size_t got = std::fread(bytes_.data(), 1, bytes_.size(), f);
    std::fclose(f);
    if (got != bytes_.size() || bytes_.size() < 32) throw std::runtime_error("cannot read " + path);
    records_ = U32(4);
    header_length_ = U16(8);
    record_length_ = U16(10);
    if (header_length_ + uint64_t{records_} * record_length_ > bytes_.size())
      throw std::runtime_error(path + " is shorter than its header says");
    int offset = 1;
    for (size_t d = 32; d + 32 <= header_length_ && bytes_[d] != '\r'; d += 32) {
      DbfField fl;
      fl.name.assign(bytes_.data() + d, strnlen(bytes_.data() + d, 11));
      fl.type = bytes_[d + 11];
      fl.width = static_cast<uint8_t>(bytes_[d + 16]);
      fl.decimals = static_cast<uint8_t>(bytes_[d + 17]);
      fl.flags = static_cast<uint8_t>(bytes_[d + 18]);
      fl.offset = offset;
      offset += fl.width;
      fields_.push_back(fl);
    }
  }

  uint32_t records() const { return records_; }
  uint32_t record_length() const { return record_length_; }
  const std::vector<DbfField>& fields() const { return fields_; }
  const char* Record(uint32_t i) const {
    return bytes_.data() + header_length_ + size_t{i} * record_length_;
  }
  // The field named `name` (any case); throws when there is none.
  const DbfField& Field(std::string_view name) const {
    for (const DbfField& f : fields_) {
      if (f.name.size() == name.size() &&
          strncasecmp(f.name.data(), name.data(), name.size()) == 0)
        return f;
    }
    throw std::runtime_error("no field " + std::string(name));
  }

 private:
  uint32_t Byte(size_t at) const { return static_cast<uint8_t>(bytes_[at]); }
  uint32_t U16(size_t at) const { return Byte(at) | Byte(at + 1) << 8; }
  uint32_t U32(size_t at) const { return U16(at) | U16(at + 2) << 16; }

  std::string bytes_;
  uint32_t records_ = 0;
  uint32_t header_length_ = 0;
  uint32_t record_length_ = 0;
  std::vector<DbfField> fields_;
};

}  // namespace velk::bench
