#pragma once
// Whole-table operations on dBase files: copies to a new table or to fixed-width text, appends from
// another table or from text, and adding a field in place. They work on records by number; which
// records take part is the caller's choice (`keep`), so that the session can apply its filters.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dbf/table.h"

namespace velk::engine::dbf {

// Decides whether record `recno` of the source takes part.
using RecordFilter = std::function<bool(uint32_t recno)>;

// The FieldSpec of every field, for building a table of the same structure.
std::vector<FieldSpec> StructureOf(const Table& t);

// The value a blank record holds in a field: blank text, zero, false, the blank date, empty memo.
Value BlankValue(const Field& f);

// Copies the records `keep` admits (all when empty; records marked deleted are never copied) into a
// new free table at `target` (overwritten), with the fields named in `fields` (all when empty;
// names matched without regard to case; Error 47 for a name the source lacks). Returns the number
// of records copied.
uint32_t CopyTo(Table& source, const fs::Path& target, const std::vector<std::string>& fields = {},
                const RecordFilter& keep = {});

// Creates an empty free table at `target` with the structure of `source`.
void CopyStructure(const Table& source, const fs::Path& target);

// Appends the records of `source` (not those marked deleted) to `target`, fields matched by name
// without regard to case; target fields the source lacks get `blank` (blanks unless the caller
// gives column defaults); nulls stay null where the target takes them, else become blanks. Texts
// are cut to the target's width; a number too wide for its target field raises Error 39. Returns
// the number of records appended.
uint32_t AppendFrom(Table& target, Table& source, const std::vector<Value>& blank = {});

// Writes the records `keep` admits as fixed-width text: every field at its full width, no
// separator, text left-aligned and blank-padded, numbers right-aligned with their decimals,
// logicals T/F, dates yyyymmdd, nulls as blanks, each line ended by CR LF. An empty table gives an
// empty file.
uint32_t CopyToText(Table& source, const fs::Path& target, const RecordFilter& keep = {});

// Appends one record per line of a fixed-width text file: each field takes its width of characters
// from the line in order (a shorter line gives blanks); CR LF or LF line ends; a last line without
// an end counts; blank lines make blank records only when `keep_blank_lines`.
uint32_t AppendFromText(Table& target, const fs::Path& text_file, bool keep_blank_lines = true);

// Adds fields at the end of the table, keeping its records and their numbers; each new field takes
// `initial` (one value per new field; blank where missing) in every record. The table is rebuilt
// beside the old file and renamed into place. REQUIRES exclusive use; the table object is reopened.
void AddFields(std::unique_ptr<Table>& table, const std::vector<FieldSpec>& fields,
               const std::vector<Value>& initial = {});

}  // namespace velk::engine::dbf
