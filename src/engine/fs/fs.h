#pragma once
// File-system helpers of the engine. Names of files and directories match without regard to case,
// whatever the file system does, so every path is resolved component by component before it is
// opened or tested. Paths given as text may use backslashes as separators. Nothing here changes the
// process's working directory; a relative path is taken against the base the caller passes.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velk::engine::fs {

using Path = std::filesystem::path;

// A path from the text the program holds. Program and command texts are Windows-1252 bytes and the
// file system takes UTF-8, so this is the one place where a path's text is converted (backslashes
// become separators too); every name or path the engine takes as text reaches the file system here.
Path FromText(std::string_view text);
// The Windows-1252 text of a path (with `/` separators); nullopt when the path holds a character
// Windows-1252 cannot hold, or bytes that are no UTF-8.
std::optional<std::string> ToText(const Path& p);
// The text of the file's base name, which names its table and alias: Windows-1252 where it can hold
// the name, else the name's bytes as they stand.
std::string StemText(const Path& p);
// `rel`, a path's text, taken against `base` unless it is absolute.
Path Join(const Path& base, std::string_view rel);

// The path as it stands on disk: each component that exists under another case is replaced by the
// disk's spelling; from the first component that does not exist, the rest is kept as given (so the
// result also names a file about to be created). Where several entries differ only in case, the one
// spelled exactly wins, else the first by name.
Path Resolve(const Path& p);

bool Exists(const Path& p);
bool FileExists(const Path& p);
bool DirExists(const Path& p);

bool EqualsNoCase(std::string_view a, std::string_view b);
// Wildcard match: `*` any run, `?` one character; letters without regard to case.
bool MatchPattern(std::string_view pattern, std::string_view name);

struct Entry {
  std::string name;
  bool is_dir = false;
};
enum class ListKind { kFiles, kDirs, kBoth };
// Entries of `dir` whose names match `pattern`, sorted by name without regard to case (exact byte
// order breaks ties). A missing directory lists nothing.
std::vector<Entry> List(const Path& dir, std::string_view pattern, ListKind kind = ListKind::kBoth);

// The file operations below go through the engine's file seam (`Os`, engine/fs/file.h), so a
// test that installs a failing one sees them fail as a full disk or a refused directory would.

// Deletes a file; false when there was none. A failure to delete an existing file raises
// engine::Error 1705 (1104 when the reason is not a denied access).
bool Delete(const Path& p);
// Deletes the files of `dir` matching `pattern`; returns how many.
int DeleteMatching(const Path& dir, std::string_view pattern);
// Deletes a table with its memo (.fpt) and index (.cdx) files, the table first, so that no table
// is ever left without its memo file; files that are not there are passed over. Raises as Delete.
void DeleteTableFiles(const Path& dbf);
// Copies a file over any existing target. Raises engine::Error 1 when `from` does not exist.
void Copy(const Path& from, const Path& to);
// Renames a file over any existing target.
void Rename(const Path& from, const Path& to);
// Creates the directory and its parents where missing.
void MakeDirs(const Path& p);
// Removes a directory with everything in it, as far as it can; never raises (for a working
// directory that a run, or a killed one, leaves behind). Links inside are removed, not followed.
void RemoveTreeQuietly(const Path& dir) noexcept;

// Whether two paths name one file (or directory; a trailing separator is no part of the name):
// when both exist, the same one on disk, links and the case of names aside; when either is
// missing, the same name without regard to case in the same directory.
bool SameFile(const Path& a, const Path& b);

}  // namespace velk::engine::fs
