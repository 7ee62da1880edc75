/*
 * Turns path text into file-system paths, finds the disk's spelling of a name given in another
 * case, and lists, deletes, copies, renames and creates entries there. Paths to be tested or
 * changed first go through Resolve, except in RemoveTreeQuietly, which takes its directory as
 * spelled. Checks use the error_code forms of std::filesystem, so a failed check counts as "not
 * there" instead of throwing. When a CurrentOs() call fails, FailErrno raises the error and must
 * run while errno still holds that call's reason.
 */
#include "engine/fs/fs.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "engine/error.h"
#include "engine/fs/file.h"
#include "engine/value/cp1252.h"

namespace velk::engine::fs {
namespace {

// Folds ASCII letters only, whatever the locale; a byte from 0x80 up, such as part of an accented
// letter in UTF-8, matches only itself.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

int CompareNoCase(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Compared as unsigned, so bytes from 0x80 up sort after ASCII even where char is signed.
    unsigned char x = static_cast<unsigned char>(Upper(a[i]));
    unsigned char y = static_cast<unsigned char>(Upper(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Raises the engine's error for the errno a call of the seam left.
[[noreturn]] void FailErrno(const std::string& what, const Path& p) {
  // Copied first, because building the message below may overwrite errno.
  const int err = errno;
  throw Error(OpenErrorCode(err) == kAccessDenied ? kAccessDenied
              : err == ENOENT                     ? kFileNotFound
                                                  : kIoError,
              what + " " + p.string() + ": " + std::strerror(err));
}

}  // namespace

Path FromText(std::string_view text) {
  std::string s = Cp1252ToUtf8(text);
  // Replacing after the conversion cannot split a character: no multi-byte UTF-8 sequence contains
  // the backslash byte.
  std::replace(s.begin(), s.end(), '\\', '/');
  return Path(s);
}

std::optional<std::string> ToText(const Path& p) { return Utf8ToCp1252(p.generic_string()); }

std::string StemText(const Path& p) {
  const std::string stem = p.stem().string();
  return Utf8ToCp1252(stem).value_or(stem);
}

Path Join(const Path& base, std::string_view rel) {
  Path r = FromText(rel);
  if (r.is_absolute() || base.empty()) return r;
  return base / r;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

bool MatchPattern(std::string_view pat, std::string_view name) {
  // star is the last `*` seen and mark the place in the name where its run ends. On a mismatch the
  // run grows by one character and matching restarts after the star. "*a*b" on "xaxb": the first
  // star takes "x", "a" matches, the second star takes "x", "b" matches.
  size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pat.size() && (pat[p] == '?' || Upper(pat[p]) == Upper(name[n]))) {
      ++p;
      ++n;
    } else if (p < pat.size() && pat[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pat.size() && pat[p] == '*') ++p;
  // Pattern left over after trailing stars means no match: "X*.*" on "x1a5" still has ".*" to
  // place.
  return p == pat.size();
}

Path Resolve(const Path& p) {
  std::error_code ec;
  if (std::filesystem::exists(p, ec)) return p;
  Path out = p.root_path();
  bool found = true;
  for (const auto& part : p.relative_path()) {
    const std::string name = part.string();
    // After the first missing component nothing below it can exist, so the rest is appended
    // unsearched; "." and ".." are no directory entries to look for.
    if (!found || name == "." || name == ".." || name.empty()) {
      out /= part;
      continue;
    }
    Path exact = out.empty() ? Path(name) : out / name;
    if (std::filesystem::exists(exact, ec)) {
      out = exact;
      continue;
    }
    std::string best;
    // A relative path's first component is searched for in ".", but the result gets no "./"
    // prefix.
    Path dir = out.empty() ? Path(".") : out;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      std::string cand = it->path().filename().string();
      // Keeping the smallest name makes the choice independent of the order in which the directory
      // is read.
      if (EqualsNoCase(cand, name) && (best.empty() || cand < best)) best = cand;
    }
    if (best.empty()) {
      found = false;
      out = exact;
    } else {
      out = out.empty() ? Path(best) : out / best;
    }
  }
  return out;
}

bool Exists(const Path& p) {
  std::error_code ec;
  return std::filesystem::exists(Resolve(p), ec);
}

bool FileExists(const Path& p) {
  std::error_code ec;
  return std::filesystem::is_regular_file(Resolve(p), ec);
}

bool DirExists(const Path& p) {
  std::error_code ec;
  return std::filesystem::is_directory(Resolve(p), ec);
}

std::vector<Entry> List(const Path& dir, std::string_view pattern, ListKind kind) {
  std::vector<Entry> out;
  std::error_code ec;
  Path d = Resolve(dir);
  for (std::filesystem::directory_iterator it(d, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!MatchPattern(pattern, name)) continue;
    // A separate code, so that one entry whose type cannot be read does not end the loop; it
    // counts as a file.
    std::error_code tec;
    bool is_dir = it->is_directory(tec);
    if ((kind == ListKind::kFiles && is_dir) || (kind == ListKind::kDirs && !is_dir)) continue;
    out.push_back({std::move(name), is_dir});
  }
  std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
    int c = CompareNoCase(a.name, b.name);
    return c != 0 ? c < 0 : a.name < b.name;
  });
  return out;
}

bool Delete(const Path& p) {
  Path r = Resolve(p);
  std::error_code ec;
  // Following a dangling link finds no regular file, so the is_symlink test is what lets such a
  // link be deleted. A directory gives false.
  if (!std::filesystem::is_regular_file(r, ec) && !std::filesystem::is_symlink(r, ec)) return false;
  // ENOENT here means the file vanished after the check, which counts as deleted.
  if (CurrentOs().Unlink(r) != 0 && errno != ENOENT) FailErrno("cannot delete", r);
  return true;
}

int DeleteMatching(const Path& dir, std::string_view pattern) {
  int n = 0;
  Path d = Resolve(dir);
  // List has finished reading the directory before the first deletion, so deleting does not
  // disturb the walk.
  for (const Entry& e : List(d, pattern, ListKind::kFiles)) {
    if (Delete(d / e.name)) ++n;
  }
  return n;
}

void DeleteTableFiles(const Path& dbf) {
  // Resolved while the table is still there, so the side names take its disk spelling; Delete then
  // finds each side file in whatever case it has.
  const Path table = Resolve(dbf);
  Delete(table);
  for (const char* ext : {".fpt", ".cdx"}) {
    Path side = table;
    side.replace_extension(ext);
    Delete(side);
  }
}

void Copy(const Path& from, const Path& to) {
  Path src = Resolve(from);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(src, ec)) {
    throw Error(kFileNotFound, "File does not exist: " + from.string());
  }
  Path dst = Resolve(to);
  // Must come before the target is opened: O_TRUNC would empty the source if both were one file.
  if (SameFile(src, dst)) throw Error(kIoError, "cannot copy " + src.string() + " onto itself");
  File in = File::Open(src, O_RDONLY);
  File out = File::Open(dst, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char> buffer(1 << 16);
  const uint64_t size = in.Size();
  for (uint64_t at = 0; at < size;) {
    // Copies in pieces of at most 65536 bytes: a file of 150000 goes as 65536, 65536 and 18928.
    const size_t n = static_cast<size_t>(std::min<uint64_t>(buffer.size(), size - at));
    in.ReadAt(at, buffer.data(), n);
    out.WriteAt(at, buffer.data(), n);
    at += n;
  }
}

void Rename(const Path& from, const Path& to) {
  if (CurrentOs().Rename(Resolve(from), Resolve(to)) != 0) FailErrno("cannot rename", from);
}

void MakeDirs(const Path& p) {
  // Normalized so that "new/../b" creates only "b".
  const Path r = Resolve(p).lexically_normal();
  Path at = r.root_path();
  for (const auto& part : r.relative_path()) {
    if (part.empty()) continue;
    at = at.empty() ? Path(part) : at / part;
    std::error_code ec;
    if (std::filesystem::is_directory(at, ec)) continue;
    // EEXIST is accepted when a directory has appeared since the check above; a plain file of that
    // name still fails. Parents already created stay.
    if (CurrentOs().MkDir(at, 0755) != 0 &&
        !(errno == EEXIST && std::filesystem::is_directory(at, ec))) {
      FailErrno("cannot create directory", r);
    }
  }
}

void RemoveTreeQuietly(const Path& dir) noexcept {
  try {
    std::error_code ec;
    // symlink_status does not follow links, so a link passed as `dir` is left alone with its
    // target.
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(dir, ec))) return;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code tec;
      // is_directory follows links, so without the is_symlink test the walk would empty a linked
      // directory outside the tree.
      if (it->is_directory(tec) && !it->is_symlink(tec)) {
        RemoveTreeQuietly(it->path());
      } else {
        CurrentOs().Unlink(it->path());
      }
    }
    CurrentOs().RmDir(dir);
  } catch (...) {
    // Whatever stays is cleared by the next caller.
  }
}

bool SameFile(const Path& a, const Path& b) {
  // "dir/" names the directory dir.
  auto bare = [](const Path& p) {
    return p.has_filename() || !p.has_parent_path() ? p : p.parent_path();
  };
  const Path ra = Resolve(bare(a)), rb = Resolve(bare(b));
  std::error_code ec;
  auto there = [&](const Path& p) { return !p.empty() && std::filesystem::exists(p, ec); };
  if (there(ra) && there(rb)) return std::filesystem::equivalent(ra, rb, ec) && !ec;
  // With at least one path missing, there are no two disk entries to compare, so the names must
  // agree first and then their directories.
  if (!EqualsNoCase(ra.filename().string(), rb.filename().string())) return false;
  const Path da = ra.parent_path(), db = rb.parent_path();
  if (there(da) && there(db)) return std::filesystem::equivalent(da, db, ec) && !ec;
  // A missing directory can only be compared by its text, made absolute and normalized so that
  // "gone/x/.." equals "GONE".
  return EqualsNoCase(std::filesystem::absolute(da, ec).lexically_normal().string(),
                      std::filesystem::absolute(db, ec).lexically_normal().string());
}

}  // namespace velk::engine::fs
