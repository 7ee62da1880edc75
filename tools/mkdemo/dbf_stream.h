#pragma once
// Writes a dBase table record after record through one buffered file, for data sets of millions of
// records. The header is laid out by the engine (dbf::Table::Create, version 0x03: the survey
// tables hold character and numeric fields only); records are then appended in place and the record
// count and the date of last update are written when the stream closes. The date is the caller's,
// so that the same input gives the same bytes on any day.
//
// Values are placed field by field into the current record; a value that does not fit its field
// throws ModelError naming the table and the field.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace velk::tools::demo {

struct StreamField {
  std::string name;
  bool numeric = false;
  int width = 0;
  int decimals = 0;
};

class DbfStream {
 public:
  DbfStream(const std::filesystem::path& path, const std::vector<StreamField>& fields, int year,
            int month, int day);
  ~DbfStream();
  DbfStream(const DbfStream&) = delete;
  DbfStream& operator=(const DbfStream&) = delete;

  // Starts a record of blanks.
  void Begin();
  void Text(int field, std::string_view bytes);
  // A number scaled by the field's decimals: 12345 in N(7,2) is written "  123.45".
  void Number(int field, int64_t scaled);
  void End();
  // Writes what is buffered, the end-of-file mark, the count and the date. Called by the destructor
  // too, where a failure is lost: call it to learn of one.
  void Close();

  uint32_t count() const { return count_; }

 private:
  void Flush();

  std::filesystem::path path_;
  std::vector<StreamField> fields_;
  std::vector<int> offsets_;
  std::FILE* file_ = nullptr;
  uint32_t header_length_ = 0;
  uint32_t record_length_ = 0;
  uint32_t count_ = 0;
  unsigned char stamp_[3] = {0, 0, 0};
  std::string record_;
  std::string buffer_;
};

}  // namespace velk::tools::demo
