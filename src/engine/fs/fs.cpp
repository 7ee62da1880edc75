#include "engine/fs/fs.h"

#include <algorithm>
#include <system_error>

#include "engine/error.h"
#include "engine/value/cp1252.h"

namespace velk::engine::fs {
namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

int CompareNoCase(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(Upper(a[i]));
    unsigned char y = static_cast<unsigned char>(Upper(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

[[noreturn]] void Fail(int code, const std::string& what, const Path& p,
                       const std::error_code& ec) {
  throw Error(code, what + " " + p.string() + ": " + ec.message());
}

int CodeOf(const std::error_code& ec) {
  if (ec == std::errc::no_such_file_or_directory) return kFileNotFound;
  if (ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted ||
      ec == std::errc::read_only_file_system) {
    return kAccessDenied;
  }
  return kIoError;
}

}  // namespace

Path FromText(std::string_view text) {
  std::string s = Cp1252ToUtf8(text);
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
  return p == pat.size();
}

Path Resolve(const Path& p) {
  std::error_code ec;
  if (std::filesystem::exists(p, ec)) return p;
  Path out = p.root_path();
  bool found = true;
  for (const auto& part : p.relative_path()) {
    const std::string name = part.string();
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
    Path dir = out.empty() ? Path(".") : out;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      std::string cand = it->path().filename().string();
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
  if (!std::filesystem::is_regular_file(r, ec) && !std::filesystem::is_symlink(r, ec)) return false;
  if (!std::filesystem::remove(r, ec) && ec) Fail(CodeOf(ec), "cannot delete", r, ec);
  return true;
}

int DeleteMatching(const Path& dir, std::string_view pattern) {
  int n = 0;
  Path d = Resolve(dir);
  for (const Entry& e : List(d, pattern, ListKind::kFiles)) {
    if (Delete(d / e.name)) ++n;
  }
  return n;
}

void Copy(const Path& from, const Path& to) {
  Path src = Resolve(from);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(src, ec)) {
    throw Error(kFileNotFound, "File does not exist: " + from.string());
  }
  Path dst = Resolve(to);
  std::filesystem::copy_file(src, dst, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) Fail(CodeOf(ec), "cannot copy to", dst, ec);
}

void Rename(const Path& from, const Path& to) {
  std::error_code ec;
  std::filesystem::rename(Resolve(from), Resolve(to), ec);
  if (ec) Fail(CodeOf(ec), "cannot rename", from, ec);
}

void MakeDirs(const Path& p) {
  std::error_code ec;
  Path r = Resolve(p);
  std::filesystem::create_directories(r, ec);
  if (ec) Fail(CodeOf(ec), "cannot create directory", r, ec);
}

}  // namespace velk::engine::fs
