#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/error.h"
#include "engine/fs/fs.h"
#include "engine/fs/text_file.h"
#include "frame/line_file.h"
#include "frame/program.h"
#include "frame/text.h"
#include "output/useroptions.h"

namespace velk::output {

using frame::DeleteOldFile;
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

// The export's lines for a table stored as text: each visible record's field bytes (a null as
// blanks) and CR LF, gathered a record at a time into the writer's buffer. The engine's general
// export builds each line through the field formatter, which costs twice the write itself on a
// million-row result.
void CopyFieldBytes(engine::WorkArea& a, const engine::fs::Path& path) {
  dbf::Table& t = a.table();
  const std::vector<dbf::Field>& fields = t.fields();
  size_t width = 2;
  for (const dbf::Field& f : fields) width += static_cast<size_t>(f.width);
  engine::fs::TextFileWriter out(path);
  std::string line(width, ' ');
  line[width - 2] = '\r';
  line[width - 1] = '\n';
  for (uint32_t r = 1; r <= t.RecordCount(); ++r) {
    if (!a.Visible(r)) continue;
    const std::string_view rec = t.Record(r);
    if (dbf::Table::IsDeleted(rec)) continue;
    char* at = line.data();
    for (size_t i = 0; i < fields.size(); ++i) {
      const dbf::Field& f = fields[i];
      const size_t w = static_cast<size_t>(f.width);
      if (f.nullable && t.IsNull(rec, static_cast<int>(i))) {
        std::memset(at, ' ', w);
      } else {
        std::memcpy(at, rec.data() + f.offset, w);
      }
      at += w;
    }
    out.Write(line);
  }
  out.Commit();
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
