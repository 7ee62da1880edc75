#include "queryfiles/unzipquery.h"

#include "engine/error.h"
#include "engine/fs/fs.h"
#include "frame/messages.h"
#include "frame/text.h"
#include "queryfiles/archiver.h"
#include "queryfiles/set_change.h"
#include "queryfiles/zipquery.h"

namespace velk::queryfiles {
namespace {

namespace fs = engine::fs;

// The query name of one entry: the name less the archive ending it carries; nullopt when it is not
// a bare name or carries none.
std::optional<std::string> QueryNameOf(const std::string& entry) {
  if (!archiver::IsBareName(entry)) return std::nullopt;
  for (std::string_view ending : kArchiveEndings) {
    if (entry.size() > ending.size() &&
        fs::EqualsNoCase(std::string_view(entry).substr(entry.size() - ending.size()), ending)) {
      return entry.substr(0, entry.size() - ending.size());
    }
  }
  return std::nullopt;
}

// Program text of a name or path from an archive, for a message.
std::string Shown(const std::string& utf8) {
  return frame::PathText(fs::Path(utf8)).value_or(utf8);
}

}  // namespace

std::optional<std::string> ArchivedQueryName(const std::vector<std::string>& entries,
                                             std::string& refused) {
  refused.clear();
  std::optional<std::string> query;
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string& entry = entries[i];
    std::optional<std::string> name = QueryNameOf(entry);
    bool ok = name && (!query || fs::EqualsNoCase(*query, *name));
    for (size_t j = 0; ok && j < i; ++j) ok = !fs::EqualsNoCase(entries[j], entry);
    if (!ok) {
      refused = entry;
      return std::nullopt;
    }
    if (!query) query = name;
  }
  return query;
}

void unzipquery(frame::Program& p, const QueryDialog& dialog) {
  KeepQueryNames keep(p);
  dialog(p, "unzip");
  if (p.g.gcnewquery.empty()) return;
  const fs::Path archive = fs::Resolve(frame::ToPath(p.g.gcnewquery));
  const fs::Path dir = frame::ToPath(p.g.gcQuerydir);

  std::string refused;
  std::optional<std::string> query;
  try {
    query = ArchivedQueryName(archiver::Entries(archive), refused);
  } catch (const archiver::Error& e) {
    frame::dispmess(p, e.kind() == archiver::Error::Kind::kTooLarge ? "E00123" : "E00031",
                    Shown(e.file()));
    return;
  }
  if (!query) {
    if (refused.empty()) {
      frame::dispmess(p, "E00031", Shown(archive.string()));
    } else {
      frame::dispmess(p, "E00032", Shown(refused));
    }
    return;
  }

  const fs::Path base = fs::Resolve(dir) / *query;
  try {
    RecoverSet(base);
  } catch (const engine::Error& e) {
    frame::dispmess(p, "E00033", e.what());
    return;
  }
  if (fs::FileExists(dir / (*query + ".SQT"))) {
    // The question names the query when the archive bears another name.
    const std::string shown = Shown(*query);
    frame::dispmess(p, "Q00010",
                    frame::SameNoCase(shown, p.g.gcfnamewithoutpath) ? std::string() : shown);
    if (p.g.gndispcode != frame::kAnswerYes) {
      frame::dispmess(p, "I00008");
      return;
    }
  }
  // The set becomes the archive's query, whole: its files replace those of the name, and a file
  // of the set the archive does not hold goes, all as one change.
  try {
    SetChange change(base);
    std::vector<std::string> archived;
    archiver::ExtractEach(archive, [&](const std::string& entry) {
      archived.push_back(entry);
      return change.Stage(fs::Resolve(dir / entry));
    });
    for (std::string_view ending : kArchiveEndings) {
      const std::string file = *query + std::string(ending);
      bool held = false;
      for (const std::string& entry : archived) held = held || fs::EqualsNoCase(entry, file);
      if (!held && fs::FileExists(dir / file)) change.Remove(fs::Resolve(dir / file));
    }
    change.Commit();
  } catch (const archiver::Error& e) {
    using Kind = archiver::Error::Kind;
    frame::dispmess(p,
                    e.kind() == Kind::kWrite      ? "E00033"
                    : e.kind() == Kind::kEntry    ? "E00032"
                    : e.kind() == Kind::kTooLarge ? "E00123"
                                                  : "E00031",
                    Shown(e.file()));
    return;
  } catch (const engine::Error& e) {
    frame::dispmess(p, "E00033", e.what());
    return;
  }
  frame::dispmess(p, "I00050");
}

}  // namespace velk::queryfiles
