#include "engine/fs/fs.h"
#include "frame/text.h"
#include "output/line_file.h"
#include "output/useroptions.h"

namespace velk::output {

void WriteTextData(frame::Program& p, std::string_view alias, std::string_view path) {
  engine::WorkArea& t = p.session.Area(alias);
  DeleteOldFile(path);
  // The engine's fixed-width text export: the stored bytes of each field, in record order.
  t.CopyToText(engine::fs::Resolve(frame::ToPath(path)));
}

}  // namespace velk::output
