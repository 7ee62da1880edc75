#pragma once
// Writes a dBase table record after record, for data sets of millions of records, through the
// engine's bulk loading (version 0x03: the survey tables hold character and numeric fields only).
// The date of last update is the caller's, so that the same input gives the same bytes on any day.
//
// Values are placed field by field into the current record; a value that does not fit its field
// throws ModelError naming the table and the field.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dbf/table.h"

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
  // Writes what is gathered and closes the table. Called by the destructor too, where a failure is
  // lost: call it to learn of one.
  void Close();

  uint32_t count() const;

 private:
  std::filesystem::path path_;
  std::vector<StreamField> fields_;
  std::vector<int> offsets_;
  std::unique_ptr<engine::dbf::Table> table_;
  uint32_t closed_count_ = 0;
  std::string record_;
};

}  // namespace velk::tools::demo
