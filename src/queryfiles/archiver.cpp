#include "queryfiles/archiver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <zip.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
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

// The whole of a file, read through the engine's file seam.
std::string ReadWhole(const fs::Path& path, uint64_t limit, Kind too_large) {
  fs::File in = fs::File::Open(path, O_RDONLY);
  const uint64_t size = in.Size();
  if (size > limit) throw Error(too_large, Text(path), "larger than a query's archive can be");
  std::string bytes(size, '\0');
  in.ReadAt(0, bytes.data(), bytes.size());
  return bytes;
}

// An archive read whole into memory and open there; discarded (never rewritten) when it goes.
struct Reader {
  explicit Reader(const fs::Path& archive) : path(archive) {
    try {
      bytes = ReadWhole(archive, kMaxArchiveBytes, Kind::kTooLarge);
    } catch (const engine::Error& e) {
      throw Error(Kind::kArchive, Text(archive), e.what());
    }
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source != nullptr) {
      za = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
      if (za == nullptr) zip_source_free(source);
    }
    if (za == nullptr) {
      const std::string reason = zip_error_strerror(&error);
      zip_error_fini(&error);
      throw Error(Kind::kArchive, Text(archive), reason);
    }
    zip_error_fini(&error);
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
  std::string bytes;  // the library reads the archive from here while it is open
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

// The bytes of a source after the library has closed the archive written into it.
std::string SourceBytes(zip_source_t* source) {
  std::string out;
  if (zip_source_open(source) != 0) return out;
  char buffer[1 << 14];
  zip_int64_t n = 0;
  while ((n = zip_source_read(source, buffer, sizeof buffer)) > 0) out.append(buffer, size_t(n));
  zip_source_close(source);
  if (n < 0) out.clear();
  return out;
}

void Add(const fs::Path& archive, const fs::Path& file, const std::string& entry) {
  std::string bytes;
  try {
    bytes = ReadWhole(file, kMaxArchiveBytes, Kind::kSource);
  } catch (const engine::Error& e) {
    throw Error(Kind::kSource, Text(file), e.what());
  }
  // The archive is read whole, changed in memory and written back beside and renamed, all
  // through the engine's file seam.
  std::string before;
  const bool exists = fs::FileExists(archive);
  if (exists) {
    try {
      before = ReadWhole(archive, kMaxArchiveBytes, Kind::kTooLarge);
    } catch (const engine::Error& e) {
      throw Error(Kind::kWrite, Text(archive), e.what());
    }
  }
  zip_error_t error;
  zip_error_init(&error);
  // The store is written over by the close, so the library owns its bytes (a copy of ours).
  void* owned = before.empty() ? nullptr : std::malloc(before.size());
  if (owned != nullptr) std::memcpy(owned, before.data(), before.size());
  zip_source_t* store =
      zip_source_buffer_create(owned, owned != nullptr ? before.size() : 0, 1, &error);
  if (store == nullptr) std::free(owned);
  zip_t* za = nullptr;
  if (store != nullptr) {
    za = zip_open_from_source(store, exists ? 0 : ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (za == nullptr) zip_source_free(store);
  }
  if (za == nullptr) {
    const std::string reason = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw Error(Kind::kArchive, Text(archive), reason);
  }
  zip_error_fini(&error);
  // The store outlives the archive: the new archive's bytes are taken from it after the close.
  zip_source_keep(store);
  struct Store {
    zip_source_t* s;
    ~Store() { zip_source_free(s); }
  } keep{store};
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
  const std::string after = SourceBytes(store);
  if (after.empty()) throw Error(Kind::kWrite, Text(archive), "the archive could not be built");
  try {
    fs::WriteFileAtomically(fs::Resolve(archive), after, "archive");
  } catch (const engine::Error& e) {
    throw Error(Kind::kWrite, Text(archive), e.what());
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
