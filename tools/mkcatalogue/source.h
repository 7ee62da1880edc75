#pragma once
// The readable sources of the catalogue (catalogue/README.md §2-§4): a table as a CSV file whose
// header row declares each field, its index tags in a `.tags` file beside it, and the pictures as
// palette texts. Everything here stays UTF-8; conversion to the tables' Windows-1252 bytes happens
// when a table is compiled.
//
// Every reader throws SourceError with a message that names the file, and the row or line, at
// fault.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velk::tools::catalogue {

class SourceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One entry of a CSV header: `name TYPE[(w[,d])][ NULL][ DEFAULT expr]`.
struct FieldDecl {
  std::string name;
  char type = 'C';  // C, N, L, D, M or I
  int width = 0;    // C and N only
  int decimals = 0;
  bool nullable = false;
  std::string default_expr;
};

struct TableSource {
  std::string name;  // file name without `.csv`, spelled as on disk (`tblPanel`)
  std::filesystem::path path;
  std::vector<FieldDecl> fields;
  // Values per row in field order, as the source holds them (UTF-8); memo texts named by
  // `@file:` are not yet read. `lines[i]` is the line on which row i starts, for messages.
  std::vector<std::vector<std::string>> rows;
  std::vector<int> lines;

  int FieldIndex(std::string_view field) const;  // without regard to case; -1 when absent
};

struct TagDecl {
  std::string name{};
  std::string key{};
  bool descending = false;
  std::string for_expr{};
};

// Splits RFC 4180 text into records of values. Line ends are LF or CR LF; inside quotes they are
// kept as they stand. `lines` receives the line number each record starts on.
std::vector<std::vector<std::string>> ParseCsv(std::string_view text, const std::string& where,
                                               std::vector<int>* lines = nullptr);

FieldDecl ParseFieldDecl(std::string_view text, const std::string& where);

TableSource ReadTableSource(const std::filesystem::path& csv_file);

// The tags declared beside a table source; empty when it has no `.tags` file.
std::vector<TagDecl> ReadTags(const std::filesystem::path& csv_file);

// Reads a whole file as bytes; SourceError when it cannot be read.
std::string ReadFile(const std::filesystem::path& p);

}  // namespace velk::tools::catalogue
