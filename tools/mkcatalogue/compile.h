#pragma once
// Compiles the catalogue sources into a program directory (catalogue/README.md §5):
//
//   systemdb.dbc          registering the tables of systemdb/ with their long field names
//   <table>.dbf/.fpt/.cdx the tables of systemdb/ and every free table, tags built by the session's
//                         IndexOn so that the program maintains them the same way later
//   queries/queries.dbc   an empty container, made only when there is none
//   queries/temp/
//   bmp/<name>.bmp        from bmp/<name>.txt
//
// The program directory is rebuilt whole except `queries/`, which is kept as it stands: it holds
// the user's saved queries and result tables, and its container registers those tables with their
// long column names. A directory that is not empty and holds no `systemdb.dbc` is refused, so that
// a mistyped --out never clears someone's files.
//
// Texts are converted from UTF-8 to Windows-1252; a text that does not convert, a value that does
// not fit its field (also after a placeholder is replaced) and every other source fault is a
// CompileError naming the table, the row and the field. A failure may leave the program directory
// half built; it must be compiled again.

#include <filesystem>
#include <stdexcept>
#include <string>

namespace velk::tools::catalogue {

class CompileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct CompileOptions {
  std::filesystem::path source;    // the catalogue folder
  std::filesystem::path out;       // the program directory
  std::filesystem::path data_dir;  // empty: `{{DATADIR}}` stays empty, the first start asks
  std::string version;
  std::string build_date;  // yyyy/mm/dd
};

struct CompileSummary {
  int tables = 0;
  int rows = 0;
  int tags = 0;
  int pictures = 0;
};

CompileSummary CompileCatalogue(const CompileOptions& options);

// The text `{{DATADIR}}` becomes: the absolute, normalised directory ending in the separator.
std::string DataDirText(const std::filesystem::path& dir);

}  // namespace velk::tools::catalogue
