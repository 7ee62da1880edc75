#pragma once
// The zip archiver the query files use, in process: the three things they ask of an archiver, to
// add one named file to an archive (creating it), to list an archive, and to extract its entries
// to the places the caller gives. Archives are the common zip format (deflated entries,
// file times in the entries, names in UTF-8 with the format's flag when they are not plain ASCII),
// so other zip tools read what is written here and the other way round.
//
// Entry names are bytes as the archive holds them, taken as UTF-8 (names of archives without the
// UTF-8 flag are converted from the format's old code page); file-system paths are engine paths.
// Nothing here changes the working directory. Every failure raises archiver::Error naming the file
// at fault.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/fs/fs.h"

namespace velk::queryfiles::archiver {

class Error : public std::runtime_error {
 public:
  enum class Kind {
    kSource,    // a file to add cannot be read (`file`: that file)
    kArchive,   // the archive cannot be read: missing, damaged, or not a zip archive
    kWrite,     // the archive or an extracted file cannot be written (`file`: that file)
    kEntry,     // an entry that is not a bare file name (`file`: the entry's name)
    kTooLarge,  // the archive or an entry (`file`) is larger than a query's files can be
  };
  Error(Kind kind, std::string file, const std::string& reason)
      : std::runtime_error(file + ": " + reason), kind_(kind), file_(std::move(file)) {}
  Kind kind() const { return kind_; }
  // A path (UTF-8, as the file system spells it) or, for kEntry, the entry's name.
  const std::string& file() const { return file_; }

 private:
  Kind kind_;
  std::string file_;
};

// A query's set is a few kilobytes: an archive, an entry, or the entries together larger than
// this are refused before anything is extracted.
inline constexpr uint64_t kMaxArchiveBytes = uint64_t(64) << 20;

// Adds `file` to `archive` under the name `entry`, creating the archive when it does not exist and
// replacing an entry of that name. The archive is rewritten whole and renamed into place, so a
// failure leaves it as it was before the call (or absent).
void Add(const engine::fs::Path& archive, const engine::fs::Path& file, const std::string& entry);

// The names of the archive's entries, in the order they are stored.
std::vector<std::string> Entries(const engine::fs::Path& archive);

// Whether an entry name is a bare file name: not empty, no directory part (no "/" or "\"), no drive
// ("c:"), and not "." or "..".
bool IsBareName(const std::string& entry);

// Checks the archive whole before anything is written (every name bare, no directories or
// links, no name twice in any case, sizes within kMaxArchiveBytes), then streams each entry,
// never held whole, into a new file at the path `place` gives for the entry's name (a path where
// no file is), checking its bytes against the entry's CRC. The caller owns those files, also after
// a failure.
void ExtractEach(const engine::fs::Path& archive,
                 const std::function<engine::fs::Path(const std::string& entry)>& place);

}  // namespace velk::queryfiles::archiver
