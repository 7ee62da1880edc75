#include "frame/own_result.h"

#include <string>

#include "frame/text.h"

namespace velk::frame {

std::vector<engine::fs::Path> OwnResultFiles(std::string_view querytbl) {
  const std::string base(querytbl);
  return {ToPath(base + ".DBF"), ToPath(base + ".SQR")};
}

std::optional<engine::container::Registration> OwnRegistration(
    const engine::container::Database& db, std::string_view name,
    const std::vector<engine::fs::Path>& own) {
  std::optional<engine::container::Registration> reg = db.Find(name);
  if (!reg) return std::nullopt;
  for (const engine::fs::Path& file : own) {
    if (engine::fs::SameFile(reg->path, file)) return reg;
  }
  return std::nullopt;
}

}  // namespace velk::frame
