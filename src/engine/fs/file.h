#pragma once
// The operating-system calls under the engine's table, memo and index files, and an open file
// that raises engine::Error when one of them fails.
//
// Every open, read, write, sync, rename, delete and lock of those files, and every directory the
// engine creates, goes through the current `Os`.
// The default one calls the system; a test installs its own with `ScopedOs` to make a chosen call
// fail (a short write, a full disk, a failed rename) and show what the failure leaves on disk.
// Installing is not thread-safe: tests do it before the work they watch.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/fs/fs.h"

namespace velk::engine::fs {

// Each call returns what the POSIX call of the same name returns and sets errno as it does.
class Os {
 public:
  virtual ~Os() = default;
  virtual int Open(const Path& path, int flags, int mode);
  virtual int Close(int fd);
  virtual ssize_t PRead(int fd, void* buf, size_t n, uint64_t offset);
  virtual ssize_t PWrite(int fd, const void* buf, size_t n, uint64_t offset);
  virtual int FSync(int fd);
  virtual int FTruncate(int fd, uint64_t size);
  // -1 when the size cannot be learnt.
  virtual int64_t Size(int fd);
  // The time of the last change of the file's data in nanoseconds since 1970; -1 when it cannot
  // be learnt.
  virtual int64_t ModifiedNs(int fd);
  virtual int Rename(const Path& from, const Path& to);
  virtual int Unlink(const Path& path);
  virtual int MkDir(const Path& path, int mode);
  virtual int RmDir(const Path& path);
  // flock(2): the whole-file lock that says how a table is shared.
  virtual int FLock(int fd, int op);
  // A write lock (`lock` true) or an unlock of bytes [start, start + length), held by the open
  // file rather than the process, waiting while another opener holds it.
  virtual int LockRange(int fd, uint64_t start, uint64_t length, bool lock);
};

Os& CurrentOs();

// Makes `os` the current Os until the guard goes; guards nest.
class ScopedOs {
 public:
  explicit ScopedOs(Os& os);
  ~ScopedOs();
  ScopedOs(const ScopedOs&) = delete;
  ScopedOs& operator=(const ScopedOs&) = delete;

 private:
  Os* previous_;
};

// An open file: owns its descriptor and closes it when it goes. Failures raise engine::Error with
// the path: 1 for a missing file, 1705 for a denied one, 1104 for any other.
class File {
 public:
  File() = default;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  // open(2) with `flags` (O_CLOEXEC is added).
  static File Open(const Path& path, int flags, int mode = 0644);
  // Like Open, but an error number is returned in `err` instead of raised; the result is closed
  // then.
  static File TryOpen(const Path& path, int flags, int& err, int mode = 0644);

  bool is_open() const { return fd_ >= 0; }
  const Path& path() const { return path_; }

  // Reads exactly `n` bytes; a file that ends first raises Error 15 (the file is damaged).
  void ReadAt(uint64_t offset, void* buf, size_t n) const;
  // Writes all `n` bytes, going on after a short write; a write that makes no progress (a full
  // disk) raises 1104 with the system's reason.
  void WriteAt(uint64_t offset, const void* buf, size_t n);
  uint64_t Size() const;
  int64_t ModifiedNs() const;
  // fsync(2), except for a file directly in the scratch directory (SetScratchDirectory).
  void Sync();
  void Truncate(uint64_t size);
  // flock(2) with LOCK_NB: false when another opener holds a conflicting lock.
  bool TryLock(bool exclusive);
  // Waits for, or lets go of, the write lock on bytes [start, start + length).
  void LockRange(uint64_t start, uint64_t length);
  void UnlockRange(uint64_t start, uint64_t length);
  void Close();

 private:
  File(int fd, Path path) : fd_(fd), path_(std::move(path)) {}
  int fd_ = -1;
  Path path_;
};

// Files directly in `dir` do not outlive the run that made them (a program's temporary tables,
// their memo and index files): syncing them buys nothing, since a crash ends the run that needs
// them, and on a busy disk it costs more than the run's own work. File::Sync leaves them alone;
// every other file keeps its sync. An empty path means no such directory (the default). Set it
// before the work that writes there; it is not thread-safe.
void SetScratchDirectory(const Path& dir);
// Whether `file` lies directly in the scratch directory.
bool InScratchDirectory(const Path& file);

// The engine's error number for an errno of open(2).
int OpenErrorCode(int err);

// Renames a file over any existing target in one step; raises 1104 when it cannot.
void ReplaceFile(const Path& from, const Path& to);
// Removes a file if it is there; never raises (for cleaning up after a failure).
void RemoveQuietly(const Path& path) noexcept;

// Writes `bytes` to a new file beside `path`, syncs it and renames it over `path`, so that a
// failure at any point leaves the old file as it was (and no new file behind). `what` names the
// kind of file in messages ("index file").
void WriteFileAtomically(const Path& path, std::string_view bytes, std::string_view what);

}  // namespace velk::engine::fs
