#include "frame/line_file.h"

#include "engine/fs/fs.h"
#include "engine/session/session.h"
#include "frame/guards.h"
#include "frame/line_writers.h"
#include "frame/program.h"
#include "frame/text.h"

namespace velk::frame {

LineFile::LineFile(Program& p, std::string_view table, int width, LineTable start)
    : p_(p), alias_(table), file_(p.g.gcTempdir + std::string(table) + ".dbf"), width_(width) {
  if (start == LineTable::kContinue && p.session.IsOpen(alias_)) return;
  KeepCurrentArea keep(p.session);
  const engine::fs::Path path = ToPath(file_);
  p.session.CloseFile(path);
  engine::fs::Delete(path);
  engine::WorkArea& a =
      p.session.CreateTableFile(path, {{.name = "cText", .type = 'C', .width = width}});
  alias_ = a.alias();
}

LineFile::~LineFile() {
  if (keep_open_) return;
  try {
    if (p_.session.IsOpen(alias_)) p_.session.Close(alias_);
    engine::fs::Delete(ToPath(file_));
  } catch (...) {
    // A line table that cannot be removed is left in the temporary directory; the next writer
    // of that name deletes it first.
  }
}

void LineFile::Add(std::string_view text) { WRITELINE2(p_, text, alias_, width_); }

void LineFile::Export(std::string_view path) {
  // The export writes beside the file and renames over it, so the old file stays whole until the
  // new one is.
  p_.session.Area(alias_).CopyToText(ToPath(path));
}

void DeleteOldFile(std::string_view path) { engine::fs::Delete(ToPath(path)); }

std::string Fit(std::string_view text, size_t n) {
  std::string s(text.substr(0, std::min(text.size(), n)));
  s.resize(n, ' ');
  return s;
}

std::string PadTo(std::string_view text, size_t n) {
  std::string s(text);
  if (s.size() < n) s.resize(n, ' ');
  return s;
}

}  // namespace velk::frame
