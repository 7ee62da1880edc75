// TO BE REPLACED by the output writers' shared line-file helper once it lands.
#include "output/line_file.h"

#include "frame/guards.h"

namespace velk::output {

void CreateLineTable(frame::Program& p, const engine::fs::Path& file, std::string_view alias,
                     int width) {
  // Restores the caller's work area on return.
  frame::KeepCurrentArea keep(p.session);
  // The alias must be free before the new table takes it, and the file must be closed before
  // Delete, since Windows keeps an open file from being deleted.
  if (p.session.IsOpen(alias)) p.session.Close(alias);
  p.session.CloseFile(file);
  engine::fs::Delete(file);
  p.session.CreateTable(file.string(), {{.name = "cText", .type = 'C', .width = width}});
}

void ExportLineTable(frame::Program& p, std::string_view alias, const engine::fs::Path& target) {
  frame::KeepCurrentArea keep(p.session);
  engine::WorkArea& t = p.session.Area(alias);
  // Copied before Close, as the path is still needed to delete the file afterwards.
  const engine::fs::Path file = t.table().path();
  engine::fs::Delete(target);
  t.CopyToText(target);
  p.session.Close(alias);
  engine::fs::Delete(file);
}

}  // namespace velk::output
