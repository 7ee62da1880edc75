#pragma once
// The table a SELECT writes. It is written beside its target, under a name of its own in the same
// directory, and renamed over the target only when complete (ReplaceTableFiles); a DATABASE
// registers it after the rename. A result that is not committed (an error, an interrupt, a killed
// process) leaves the old target as it was: the half-written file is removed, or, after a kill,
// stays under its own name where nothing opens it as the target.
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

// Puts the table written at `temp` (memo file `temp_memo`, empty for none) in place of the table
// at `target`, so that the target is at every moment the old table or the new one, or, while a
// new memo file replaces an old one, no table at all (never a table file over a memo file of the
// other table). The old memo and index files go. Raises Error 1705 when a rename fails.
void ReplaceTableFiles(const fs::Path& temp, const fs::Path& temp_memo, const fs::Path& target);

// The alias a table opened from `path` takes: its base name, with every character an alias cannot
// hold (a blank, a hyphen, a point) turned into an underscore, and an underscore before a digit.
std::string AliasOf(const fs::Path& path);

class ResultTable {
 public:
  // `database`: register the table there under the file's base name; null for a free table.
  // Nothing of the session changes before Commit.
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
  // REQUIRES raw(): `count` whole records end to end.
  void WriteBlock(std::string_view records, uint32_t count);
  void WriteValues(std::span<const Value> values);
  uint32_t rows() const { return rows_; }

  // Completes the file, closes the work areas that hold the target file or its alias (the command
  // has read its tables by now), and puts the file in place; returns the target's path. Error 3
  // when another opener holds the old target.
  fs::Path Commit();

 private:
  Session& session_;
  fs::Path path_;  // the target
  fs::Path temp_;  // the file being written
  container::Registration registration_;
  std::unique_ptr<dbf::Table> table_;
  container::Database* database_ = nullptr;
  std::string name_;
  bool raw_ = false;
  std::string blank_;
  uint32_t rows_ = 0;
  bool committed_ = false;
};

}  // namespace velk::engine::command
