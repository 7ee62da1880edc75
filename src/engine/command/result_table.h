#pragma once
// The table a SELECT writes. It is created over any file of its name (the work area holding that
// file is closed first), filled, and committed; a result that is not committed (an error, an
// interrupt) is removed again, registration and all, so no half-made table stays behind.
//
// Rows are appended as whole records through the table's bulk loading (large blocks); the table
// is then closed and the caller opens it in a work area. Results with memo columns go record by
// record through the table, which writes their memo blocks.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/container/database.h"
#include "engine/dbf/table.h"
#include "engine/session/session.h"

namespace velk::engine::command {

// The alias a table opened from `path` takes: its base name, with every character an alias cannot
// hold (a blank, a hyphen, a point) turned into an underscore, and an underscore before a digit.
std::string AliasOf(const fs::Path& path);

class ResultTable {
 public:
  // `database`: register the table there under the file's base name; null for a free table.
  ResultTable(Session& session, const fs::Path& path, const std::vector<dbf::FieldSpec>& specs,
              container::Database* database);
  ~ResultTable();
  ResultTable(const ResultTable&) = delete;
  ResultTable& operator=(const ResultTable&) = delete;

  dbf::Table& table() { return *table_; }
  // False when a memo column makes every row go through WriteValues.
  bool raw() const { return raw_; }
  // A record with the deletion flag clear, every field blank and no null flag set: the buffer to
  // encode rows into (dbf::Table::EncodeField).
  const std::string& blank_record() const { return blank_; }

  // REQUIRES raw(): one whole record of record_length() bytes.
  void Write(std::string_view record);
  void WriteValues(std::span<const Value> values);
  uint32_t rows() const { return rows_; }

  // Completes the file and closes it; returns its path.
  fs::Path Commit();

 private:
  fs::Path path_;
  std::unique_ptr<dbf::Table> table_;
  container::Database* database_ = nullptr;
  std::string name_;
  bool raw_ = false;
  std::string blank_;
  uint32_t rows_ = 0;
  bool committed_ = false;
};

}  // namespace velk::engine::command
