#include "queryfiles/archiver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <zip.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>

#include "engine/error.h"
#include "engine/fs/file.h"

namespace velk::queryfiles::archiver {
namespace {

namespace fs = engine::fs;
using Kind = Error::Kind;

std::string Text(const fs::Path& path) { return path.string(); }

std::string ZipReason(zip_t* za) { return zip_error_strerror(zip_get_error(za)); }

std::string OpenReason(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string reason = zip_error_strerror(&error);
  zip_error_fini(&error);
  return reason;
}

std::time_t ModifiedTime(const fs::Path& path) {
  std::error_code ec;
  auto when = std::filesystem::last_write_time(path, ec);
  if (ec) return std::time(nullptr);
  return std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(when));
}

void SetModifiedTime(const fs::Path& path, std::time_t when) {
  std::error_code ec;
  std::filesystem::last_write_time(
      path, std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(when)), ec);
}

// An archive open for reading; discarded (never rewritten) when it goes.
struct Reader {
  explicit Reader(const fs::Path& archive) : path(archive) {
    int code = 0;
    za = zip_open(Text(archive).c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (za == nullptr) throw Error(Kind::kArchive, Text(archive), OpenReason(code));
  }
  ~Reader() { zip_discard(za); }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  zip_int64_t Count() const { return zip_get_num_entries(za, 0); }
  std::string Name(zip_uint64_t i) const {
    const char* name = zip_get_name(za, i, ZIP_FL_ENC_GUESS);
    if (name == nullptr) throw Error(Kind::kArchive, Text(path), ZipReason(za));
    return name;
  }

  fs::Path path;
  zip_t* za = nullptr;
};

bool IsLinkOrDirectory(zip_t* za, zip_uint64_t i) {
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(za, i, 0, &opsys, &attributes) != 0) return false;
  if (opsys != ZIP_OPSYS_UNIX) return false;
  const unsigned type = (attributes >> 16) & S_IFMT;
  return type == S_IFLNK || type == S_IFDIR;
}

// Streams one entry into the new file `to` (which must not exist), at most `limit` bytes; the
// library checks the bytes against the entry's CRC as they come. The file is synced.
void StreamEntry(const Reader& r, zip_uint64_t i, const fs::Path& to, uint64_t limit,
                 const std::string& name) {
  zip_file_t* file = zip_fopen_index(r.za, i, 0);
  if (file == nullptr) throw Error(Kind::kArchive, Text(r.path), ZipReason(r.za));
  struct Closer {
    zip_file_t* f;
    ~Closer() {
      if (f != nullptr) zip_fclose(f);
    }
  } closer{file};
  fs::File out;
  try {
    out = fs::File::Open(to, O_WRONLY | O_CREAT | O_EXCL, 0644);
  } catch (const engine::Error& e) {
    throw Error(Kind::kWrite, Text(to), e.what());
  }
  std::vector<char> buffer(1 << 16);
  uint64_t written = 0;
  zip_int64_t n = 0;
  while ((n = zip_fread(file, buffer.data(), buffer.size())) > 0) {
    if (written + uint64_t(n) > limit) throw Error(Kind::kTooLarge, name, "larger than it says");
    try {
      out.WriteAt(written, buffer.data(), size_t(n));
    } catch (const engine::Error& e) {
      throw Error(Kind::kWrite, Text(to), e.what());
    }
    written += uint64_t(n);
  }
  if (n < 0)
    throw Error(Kind::kArchive, Text(r.path), zip_error_strerror(zip_file_get_error(file)));
  closer.f = nullptr;
  if (const int closed = zip_fclose(file); closed != 0) {
    throw Error(Kind::kArchive, Text(r.path), OpenReason(closed));
  }
  try {
    out.Sync();
  } catch (const engine::Error& e) {
    throw Error(Kind::kWrite, Text(to), e.what());
  }
}

struct Checked {
  zip_uint64_t index;
  std::string name;
  uint64_t size;
  std::time_t when;
};

// Every entry of the archive, checked before anything is written: bare names only, no directory
// or link, no name twice (in any case), and sizes within the limits.
std::vector<Checked> CheckedEntries(const Reader& r) {
  std::error_code ec;
  const uintmax_t archive_size = std::filesystem::file_size(r.path, ec);
  if (!ec && archive_size > kMaxArchiveBytes) {
    throw Error(Kind::kTooLarge, Text(r.path), "larger than a query's archive can be");
  }
  std::vector<Checked> out;
  uint64_t total = 0;
  for (zip_int64_t i = 0; i < r.Count(); ++i) {
    const zip_uint64_t index = zip_uint64_t(i);
    const std::string name = r.Name(index);
    if (!IsBareName(name) || IsLinkOrDirectory(r.za, index)) {
      throw Error(Kind::kEntry, name, "not a bare file name");
    }
    for (const Checked& other : out) {
      if (fs::EqualsNoCase(other.name, name)) throw Error(Kind::kEntry, name, "stored twice");
    }
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(r.za, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
      throw Error(Kind::kArchive, Text(r.path), ZipReason(r.za));
    }
    total += st.size;
    if (st.size > kMaxArchiveBytes || total > kMaxArchiveBytes) {
      throw Error(Kind::kTooLarge, name, "larger than a query's file can be");
    }
    const std::time_t when = (st.valid & ZIP_STAT_MTIME) ? st.mtime : std::time(nullptr);
    out.push_back({index, name, st.size, when});
  }
  return out;
}

}  // namespace

bool IsBareName(const std::string& entry) {
  if (entry.empty() || entry == "." || entry == "..") return false;
  return entry.find_first_of("/\\:") == std::string::npos;
}

void Add(const fs::Path& archive, const fs::Path& file, const std::string& entry) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in.good() && !in.eof()) throw Error(Kind::kSource, Text(file), "cannot be read");
  if (!in.is_open()) throw Error(Kind::kSource, Text(file), "cannot be opened");

  int code = 0;
  zip_t* za = zip_open(Text(archive).c_str(), ZIP_CREATE, &code);
  if (za == nullptr) {
    throw Error(code == ZIP_ER_OPEN || code == ZIP_ER_TMPOPEN ? Kind::kWrite : Kind::kArchive,
                Text(archive), OpenReason(code));
  }
  // The buffer stays ours until the archive is closed, which is when the library reads it.
  zip_source_t* source = zip_source_buffer(za, bytes.data(), bytes.size(), 0);
  zip_int64_t index = -1;
  if (source != nullptr) {
    index = zip_file_add(za, entry.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_GUESS);
    if (index < 0) zip_source_free(source);
  }
  if (index < 0 || zip_file_set_mtime(za, zip_uint64_t(index), ModifiedTime(file), 0) != 0 ||
      zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_DEFLATE, 0) != 0) {
    const std::string reason = ZipReason(za);
    zip_discard(za);
    throw Error(Kind::kWrite, Text(archive), reason);
  }
  if (zip_close(za) != 0) {
    const std::string reason = ZipReason(za);
    zip_discard(za);
    throw Error(Kind::kWrite, Text(archive), reason);
  }
}

std::vector<std::string> Entries(const fs::Path& archive) {
  Reader r(archive);
  std::vector<std::string> names;
  for (zip_int64_t i = 0; i < r.Count(); ++i) names.push_back(r.Name(zip_uint64_t(i)));
  return names;
}

void ExtractEach(const fs::Path& archive,
                 const std::function<fs::Path(const std::string& entry)>& place) {
  Reader r(archive);
  for (const Checked& entry : CheckedEntries(r)) {
    const fs::Path to = place(entry.name);
    StreamEntry(r, entry.index, to, entry.size, entry.name);
    SetModifiedTime(to, entry.when);
  }
}

}  // namespace velk::queryfiles::archiver
