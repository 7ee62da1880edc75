#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/error.h"
#include "engine/fs/fs.h"
#include "frame/text.h"
#include "output/line_file.h"
#include "output/useroptions.h"

namespace velk::output {
namespace {

namespace dbf = engine::dbf;

// Whether the table stores every field as the text the export writes (character, numeric, float,
// logical and date fields), so that a line is the fields' bytes one after the other.
bool StoredAsText(const dbf::Table& t) {
  for (const dbf::Field& f : t.fields()) {
    if (f.type != 'C' && f.type != 'N' && f.type != 'F' && f.type != 'L' && f.type != 'D') {
      return false;
    }
  }
  return true;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// The export's lines for a table stored as text: each visible record's field bytes (a null as
// blanks) and CR LF, gathered in a large buffer and written whenever it fills. The engine's
// general export builds and writes a line at a time, which costs twice the write itself on a
// million-row result.
void CopyFieldBytes(engine::WorkArea& a, const engine::fs::Path& path) {
  dbf::Table& t = a.table();
  const std::vector<dbf::Field>& fields = t.fields();
  size_t line = 2;
  for (const dbf::Field& f : fields) line += static_cast<size_t>(f.width);
  std::unique_ptr<std::FILE, FileCloser> out(std::fopen(path.c_str(), "wb"));
  if (!out) throw engine::Error(engine::kAccessDenied, "Cannot write " + path.string());
  std::vector<char> buffer(std::max<size_t>(size_t{1} << 20, line));
  size_t used = 0;
  bool failed = false;
  auto flush = [&] {
    failed |= std::fwrite(buffer.data(), 1, used, out.get()) != used;
    used = 0;
  };
  for (uint32_t r = 1; r <= t.RecordCount(); ++r) {
    if (!a.Visible(r)) continue;
    const std::string_view rec = t.Record(r);
    if (dbf::Table::IsDeleted(rec)) continue;
    if (used + line > buffer.size()) flush();
    char* at = buffer.data() + used;
    for (size_t i = 0; i < fields.size(); ++i) {
      const dbf::Field& f = fields[i];
      const size_t width = static_cast<size_t>(f.width);
      if (f.nullable && t.IsNull(rec, static_cast<int>(i))) {
        std::memset(at, ' ', width);
      } else {
        std::memcpy(at, rec.data() + f.offset, width);
      }
      at += width;
    }
    *at++ = '\r';
    *at++ = '\n';
    used += line;
  }
  flush();
  failed |= std::fclose(out.release()) != 0;
  if (failed) throw engine::Error(engine::kIoError, "Cannot write " + path.string());
}

}  // namespace

void WriteTextData(frame::Program& p, std::string_view alias, std::string_view path) {
  engine::WorkArea& t = p.session.Area(alias);
  DeleteOldFile(path);
  const engine::fs::Path target = engine::fs::Resolve(frame::ToPath(path));
  if (StoredAsText(t.table())) {
    CopyFieldBytes(t, p.session.ResolveFile(target, ""));
  } else {
    // The engine's fixed-width text export, which formats the binary field types.
    t.CopyToText(target);
  }
}

}  // namespace velk::output
