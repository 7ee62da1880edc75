#pragma once
// The line file of the text outputs: the lines of a file are gathered in a line table (a free table
// in the temporary directory with one text field cText as wide as the file's lines), added only
// through the line splitter WRITELINE2, and exported at the end as fixed-width lines (each padded
// with blanks to the width and ended by CR LF; no end-of-file byte). Texts are Windows-1252 bytes
// and widths count them. docs/formats/outputs.md describes the files built this way.

#include <string>
#include <string_view>

#include "frame/program_fwd.h"

namespace velk::frame {

// How a LineFile comes by its line table.
enum class LineTable {
  kNew,       // a new, empty table
  kContinue,  // the table an earlier LineFile of that name left open (KeepOpen), else a new one
};

class LineFile {
 public:
  // Creates the line table `table` (e.g. "X1ALAY") in gcTempdir, over any file of that name, in a
  // work area of its own; the current work area stays current. With LineTable::kContinue a line
  // table open under that alias is taken up as it stands, so that a file can gather the lines of
  // several calls (the sections of a run) before one of them exports it.
  LineFile(Program& p, std::string_view table, int width, LineTable start = LineTable::kNew);
  // Closes the line table and deletes its file, whether or not it was exported, unless KeepOpen
  // was called.
  ~LineFile();
  LineFile(const LineFile&) = delete;
  LineFile& operator=(const LineFile&) = delete;

  int width() const { return width_; }
  // Adds `text` through the line splitter: longer texts continue on further lines. An empty text
  // adds nothing.
  void Add(std::string_view text);
  // Adds a line of blanks.
  void Blank() { Add(" "); }
  // Writes the lines to the file at `path` (a program text), replacing it once complete; on a
  // failure the old file stays and no partial one is left.
  void Export(std::string_view path);
  // Leaves the line table open, with its lines, when this object goes out of scope, for a later
  // LineFile of the same table with LineTable::kContinue. Call it when the call's lines are all
  // added: a failure before it still closes and deletes the table.
  void KeepOpen() { keep_open_ = true; }

 private:
  Program& p_;
  std::string alias_;
  std::string file_;  // program text of the table's path
  int width_;
  bool keep_open_ = false;
};

// Deletes the file at `path` (a program text) when it exists.
void DeleteOldFile(std::string_view path);

// `text` padded with blanks, or cut, to exactly `n` characters.
std::string Fit(std::string_view text, size_t n);
// `text` padded with blanks to at least `n` characters.
std::string PadTo(std::string_view text, size_t n);

}  // namespace velk::frame
