#include "engine/fs/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "engine/error.h"

namespace velk::engine::fs {

int Os::Open(const Path& path, int flags, int mode) { return ::open(path.c_str(), flags, mode); }
int Os::Close(int fd) { return ::close(fd); }
ssize_t Os::PRead(int fd, void* buf, size_t n, uint64_t offset) {
  return ::pread(fd, buf, n, static_cast<off_t>(offset));
}
ssize_t Os::PWrite(int fd, const void* buf, size_t n, uint64_t offset) {
  return ::pwrite(fd, buf, n, static_cast<off_t>(offset));
}
int Os::FSync(int fd) { return ::fsync(fd); }
int Os::FTruncate(int fd, uint64_t size) { return ::ftruncate(fd, static_cast<off_t>(size)); }
int64_t Os::Size(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}
int64_t Os::ModifiedNs(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}
int Os::Rename(const Path& from, const Path& to) { return std::rename(from.c_str(), to.c_str()); }
int Os::Unlink(const Path& path) { return ::unlink(path.c_str()); }
int Os::RmDir(const Path& path) { return ::rmdir(path.c_str()); }
int Os::MkDir(const Path& path, int mode) {
  return ::mkdir(path.c_str(), static_cast<mode_t>(mode));
}
int Os::FLock(int fd, int op) { return ::flock(fd, op); }
int Os::LockRange(int fd, uint64_t start, uint64_t length, bool lock) {
  struct flock l {};
  l.l_type = lock ? F_WRLCK : F_UNLCK;
  l.l_whence = SEEK_SET;
  l.l_start = static_cast<off_t>(start);
  l.l_len = static_cast<off_t>(length);
  // Open-file-description locks: two openers in one process exclude each other too, and closing
  // another descriptor of the file does not drop them.
  return ::fcntl(fd, F_OFD_SETLKW, &l);
}

namespace {
Os& SystemOs() {
  static Os os;
  return os;
}
Os* g_current = nullptr;
}  // namespace

Os& CurrentOs() { return g_current ? *g_current : SystemOs(); }

ScopedOs::ScopedOs(Os& os) : previous_(g_current) { g_current = &os; }
ScopedOs::~ScopedOs() { g_current = previous_; }

int OpenErrorCode(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      return kFileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return kAccessDenied;
    case EISDIR:
      return kNotATable;
    default:
      return kIoError;
  }
}

File::File(File&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) {
  other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

File::~File() { Close(); }

void File::Close() {
  if (fd_ >= 0) CurrentOs().Close(fd_);
  fd_ = -1;
}

File File::TryOpen(const Path& path, int flags, int& err, int mode) {
  err = 0;
  int fd = CurrentOs().Open(path, flags | O_CLOEXEC, mode);
  if (fd < 0) err = errno;
  return File(fd, path);
}

File File::Open(const Path& path, int flags, int mode) {
  int err = 0;
  File f = TryOpen(path, flags, err, mode);
  if (err != 0) {
    throw Error(OpenErrorCode(err),
                err == ENOENT ? "File does not exist: " + path.string()
                : err == EACCES || err == EPERM
                    ? "File access is denied: " + path.string()
                    : "Cannot open " + path.string() + ": " + std::strerror(err));
  }
  return f;
}

void File::ReadAt(uint64_t offset, void* buf, size_t n) const {
  char* p = static_cast<char*>(buf);
  while (n > 0) {
    ssize_t got = CurrentOs().PRead(fd_, p, n, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      throw Error(kIoError, "cannot read " + path_.string() + ": " + std::strerror(errno));
    }
    if (got == 0) {
      throw Error(kNotATable, path_.string() + ": the file ends before the data it describes");
    }
    p += got;
    n -= static_cast<size_t>(got);
    offset += static_cast<uint64_t>(got);
  }
}

void File::WriteAt(uint64_t offset, const void* buf, size_t n) {
  const char* p = static_cast<const char*>(buf);
  while (n > 0) {
    ssize_t put = CurrentOs().PWrite(fd_, p, n, offset);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      int err = put == 0 ? ENOSPC : errno;
      throw Error(err == EACCES || err == EBADF ? kAccessDenied : kIoError,
                  "cannot write " + path_.string() + ": " + std::strerror(err));
    }
    p += put;
    n -= static_cast<size_t>(put);
    offset += static_cast<uint64_t>(put);
  }
}

uint64_t File::Size() const {
  int64_t s = CurrentOs().Size(fd_);
  if (s < 0) throw Error(kIoError, "cannot read " + path_.string() + ": " + std::strerror(errno));
  return static_cast<uint64_t>(s);
}

int64_t File::ModifiedNs() const {
  int64_t t = CurrentOs().ModifiedNs(fd_);
  if (t < 0) throw Error(kIoError, "cannot read " + path_.string() + ": " + std::strerror(errno));
  return t;
}

namespace {

Path& ScratchDirectory() {
  static Path dir;
  return dir;
}

// The directory as the file system names it (symbolic links and `..` gone), so that two
// spellings of one directory compare equal; the text as given when that cannot be learnt.
Path Canonical(const Path& dir) {
  std::error_code ec;
  Path c = std::filesystem::weakly_canonical(dir, ec);
  return ec ? dir.lexically_normal() : c;
}

}  // namespace

void SetScratchDirectory(const Path& dir) {
  Path c = dir.empty() ? Path() : Canonical(dir);
  // A trailing separator goes: the comparison is with a file's parent path.
  if (!c.empty() && !c.has_filename()) c = c.parent_path();
  ScratchDirectory() = c;
}

bool InScratchDirectory(const Path& file) {
  const Path& dir = ScratchDirectory();
  return !dir.empty() && !file.empty() && Canonical(file.parent_path()) == dir;
}

void File::Sync() {
  if (InScratchDirectory(path_)) return;
  if (CurrentOs().FSync(fd_) != 0) {
    throw Error(kIoError, "cannot write " + path_.string() + ": " + std::strerror(errno));
  }
}

void File::Truncate(uint64_t size) {
  if (CurrentOs().FTruncate(fd_, size) != 0) {
    throw Error(kIoError, "cannot write " + path_.string() + ": " + std::strerror(errno));
  }
}

bool File::TryLock(bool exclusive) {
  while (CurrentOs().FLock(fd_, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

void File::LockRange(uint64_t start, uint64_t length) {
  while (CurrentOs().LockRange(fd_, start, length, true) != 0) {
    if (errno == EINTR) continue;
    throw Error(kFileInUse, "cannot lock " + path_.string() + ": " + std::strerror(errno));
  }
}

void File::UnlockRange(uint64_t start, uint64_t length) {
  CurrentOs().LockRange(fd_, start, length, false);
}

void ReplaceFile(const Path& from, const Path& to) {
  if (CurrentOs().Rename(from, to) != 0) {
    throw Error(kIoError, "cannot replace " + to.string() + ": " + std::strerror(errno));
  }
}

void RemoveQuietly(const Path& path) noexcept { CurrentOs().Unlink(path); }

void WriteFileAtomically(const Path& path, std::string_view bytes, std::string_view what) {
  std::random_device rd;
  const Path tmp =
      path.parent_path() / (path.filename().string() + ".tmp" + std::to_string(rd() % 1000000));
  try {
    int err = 0;
    File out = File::TryOpen(tmp, O_RDWR | O_CREAT | O_EXCL, err);
    if (err != 0) {
      throw Error(
          OpenErrorCode(err) == kAccessDenied ? kAccessDenied : kIoError,
          path.string() + ": cannot create the " + std::string(what) + ": " + std::strerror(err));
    }
    out.WriteAt(0, bytes.data(), bytes.size());
    out.Sync();
    out.Close();
    ReplaceFile(tmp, path);
  } catch (...) {
    RemoveQuietly(tmp);
    throw;
  }
}

}  // namespace velk::engine::fs
