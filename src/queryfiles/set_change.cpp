#include "queryfiles/set_change.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/error.h"
#include "engine/fs/file.h"

namespace velk::queryfiles {
namespace {

namespace fs = engine::fs;

constexpr std::string_view kStaged = ".~";
constexpr std::string_view kJournalHead = "query set change 1";
// The endings of what a change of a set stages, and so of what a crash can leave staged (each
// also with the engine's temporary files of it, whose names go on after the ending).
constexpr std::array<std::string_view, 8> kLeftEndings = {".SQT", ".SYT",  ".SPT",     ".SRT",
                                                          ".SOT", "z.CDX", ".journal", ".zip"};

// Renames and removals become durable only when the directory is written out.
void SyncDirectory(const fs::Path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

struct Parsed {
  bool whole = false;
  std::vector<std::pair<std::string, std::string>> steps;  // temp (empty: removal), target
};

Parsed ParseJournal(const std::string& text) {
  Parsed out;
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kJournalHead) return out;
  while (std::getline(in, line)) {
    if (line == "end") {
      out.whole = true;
      break;
    }
    const size_t tab = line.find('\t');
    if (line.size() < 2 || tab == std::string::npos) return out;
    out.steps.emplace_back(line.substr(0, tab), line.substr(tab + 1));
  }
  return out;
}

bool BareFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// Carries out the steps of a journal in `dir`; each step may already have been made.
void CarryOut(const fs::Path& dir, const std::vector<std::pair<std::string, std::string>>& steps) {
  for (const auto& [temp, target] : steps) {
    if (!BareFileName(target) || (!temp.empty() && !BareFileName(temp))) continue;
    if (temp.empty()) {
      fs::Delete(fs::Resolve(dir / target));
    } else if (fs::FileExists(dir / temp)) {
      fs::ReplaceFile(dir / temp, dir / target);
    }
  }
  SyncDirectory(dir);
}

}  // namespace

fs::Path JournalOf(const fs::Path& base) {
  return base.parent_path() / (std::string(kStaged) + base.filename().string() + ".journal");
}

SetChange::SetChange(fs::Path base)
    : dir_(fs::Resolve(base.parent_path())), name_(base.filename().string()) {}

SetChange::~SetChange() {
  if (committed_) return;
  for (const Step& s : steps_) {
    if (!s.temp.empty()) fs::RemoveQuietly(dir_ / s.temp);
  }
}

fs::Path SetChange::Stage(const fs::Path& target) {
  const fs::Path place = fs::Resolve(target);
  // Only a file can be renamed over: anything else refuses the change before it begins.
  std::error_code ec;
  if (std::filesystem::exists(place, ec) && !std::filesystem::is_regular_file(place, ec)) {
    throw engine::Error(engine::kIoError, place.string() + ": is not a file");
  }
  const std::string file = place.filename().string();
  const std::string temp = std::string(kStaged) + file;
  fs::RemoveQuietly(dir_ / temp);
  steps_.push_back({temp, file});
  return dir_ / temp;
}

void SetChange::Remove(const fs::Path& target) {
  steps_.push_back({"", fs::Resolve(target).filename().string()});
}

void SetChange::Commit() {
  std::string journal = std::string(kJournalHead) + "\n";
  std::vector<std::pair<std::string, std::string>> steps;
  for (const Step& s : steps_) {
    journal += s.temp + "\t" + s.target + "\n";
    steps.emplace_back(s.temp, s.target);
  }
  journal += "end\n";
  const fs::Path path = JournalOf(dir_ / name_);
  fs::WriteFileAtomically(path, journal, "journal of the query's files");
  SyncDirectory(dir_);
  committed_ = true;
  CarryOut(dir_, steps);
  fs::Delete(path);
  SyncDirectory(dir_);
}

bool RecoverSet(const fs::Path& base) {
  const fs::Path dir = fs::Resolve(base.parent_path());
  const std::string name = base.filename().string();
  const fs::Path journal = JournalOf(dir / name);
  bool found = false;
  if (fs::FileExists(journal)) {
    std::ifstream in(fs::Resolve(journal), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const Parsed parsed = ParseJournal(text.str());
    // A journal is renamed into place only once whole; one that is not is no commit.
    if (parsed.whole) CarryOut(dir, parsed.steps);
    fs::Delete(fs::Resolve(journal));
    found = true;
  }
  // What is left staged: files of the set, the journal's own temporary file, the engine's
  // temporary files of them, and an archive Zip was packing beside the query's.
  for (std::string_view ending : kLeftEndings) {
    const std::string pattern = std::string(kStaged) + name + std::string(ending) + "*";
    found = fs::DeleteMatching(dir, pattern) > 0 || found;
  }
  if (found) SyncDirectory(dir);
  return found;
}

}  // namespace velk::queryfiles
