#include "queryfiles/zipquery.h"

#include <filesystem>
#include <optional>
#include <string>

#include "engine/error.h"
#include "engine/fs/file.h"
#include "frame/messages.h"
#include "frame/text.h"
#include "queryfiles/archiver.h"

namespace velk::queryfiles {
namespace {

namespace fs = engine::fs;

// A path as the program's messages show it.
std::string Shown(const std::string& path) {
  return frame::PathText(fs::Path(path)).value_or(path);
}

// Packs the query named in the globals into a new archive beside the old one, which it replaces
// only once complete: a failure leaves the old archive as it was. The failing file's path, or
// nullopt when all is written.
std::optional<std::string> Pack(frame::Program& p) {
  const fs::Path dir = frame::ToPath(p.g.gcQuerydir);
  const std::string name = frame::ToPath(p.g.gcfnamewithoutpath).string();
  const fs::Path archive = fs::Resolve(dir / (name + ".zip"));
  const fs::Path packing = archive.parent_path() / (".~" + archive.filename().string());
  std::error_code ec;
  if (std::filesystem::exists(archive, ec) && !std::filesystem::is_regular_file(archive, ec)) {
    return archive.string();
  }
  fs::RemoveQuietly(packing);
  try {
    for (size_t i = 0; i < kArchiveEndings.size(); ++i) {
      const std::string entry = name + std::string(kArchiveEndings[i]);
      const fs::Path file = fs::Resolve(dir / entry);
      if (i >= kRequiredInArchive && !fs::FileExists(file)) continue;
      archiver::Add(packing, file, entry);
    }
    fs::ReplaceFile(packing, archive);
  } catch (const archiver::Error& e) {
    // An archive that misses some of the files would open as another query: none is kept.
    fs::RemoveQuietly(packing);
    return e.file();
  } catch (const engine::Error&) {
    fs::RemoveQuietly(packing);
    return archive.string();
  }
  return std::nullopt;
}

}  // namespace

void zipquery(frame::Program& p, std::string_view cWherefrom, const QueryDialog& dialog) {
  const bool menu = frame::SameNoCase(cWherefrom, "mainmenu");
  std::optional<KeepQueryNames> keep;
  if (menu) {
    keep.emplace(p);
    dialog(p, "zip");
    if (p.g.gcnewquery.empty()) {
      frame::dispmess(p, "I00008");
      return;
    }
  } else {
    frame::dispmess(p, "I00053", {}, true);
  }
  if (std::optional<std::string> failed = Pack(p)) {
    frame::dispmess(p, "E00030", Shown(*failed));
    return;
  }
  if (menu) frame::dispmess(p, "I00050");
}

}  // namespace velk::queryfiles
