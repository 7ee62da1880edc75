#pragma once
// An Os for tests that fails on purpose at a chosen write: a disk that fills, a rename refused, a
// directory that refuses every change, or a process killed in the middle of a write. Install it
// with ScopedOs around the work whose failure the test watches.

#include <fcntl.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "engine/fs/file.h"

namespace velk::engine::fs {

class FaultyOs : public Os {
 public:
  enum class Fault {
    kShortWrite,   // the disk fills: the n-th write that grows a file writes half, then fails
    kDiskFull,     // the same, writing nothing
    kRenameFails,  // every rename fails
    kCrash,        // the n-th write of any kind writes half, and every later call fails, as if
                   // the process had been killed there
    kDenied,       // every change in the directory given to ArmDenied is refused as a read-only
                   // directory refuses it, whoever the user is: creating or writing a file,
                   // renaming to or from it, deleting, making or removing a directory
  };

  // Arms `fault` at the `nth` write (1-based, counted from now; unused for kRenameFails).
  void Arm(Fault fault, int nth = 1) {
    fault_ = fault;
    nth_ = nth;
    writes_ = 0;
    armed_ = true;
    broken_ = false;
    fired_ = false;
  }
  void ArmDenied(const Path& dir) {
    Arm(Fault::kDenied);
    denied_ = dir.lexically_normal();
  }
  void Disarm() { armed_ = false, broken_ = false; }
  // Whether the armed fault has struck.
  bool fired() const { return fired_; }

  int Open(const Path& path, int flags, int mode) override {
    const bool changes = (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0;
    if (changes && Denied(path)) return Fail(EACCES);
    return Os::Open(path, flags, mode);
  }
  int RmDir(const Path& path) override {
    if (Denied(path)) return Fail(EACCES);
    return broken_ && fault_ == Fault::kCrash ? Fail(EIO) : Os::RmDir(path);
  }
  int MkDir(const Path& path, int mode) override {
    return Denied(path) ? Fail(EACCES) : Os::MkDir(path, mode);
  }

  ssize_t PWrite(int fd, const void* buf, size_t n, uint64_t offset) override {
    const bool grows = offset + n > static_cast<uint64_t>(Os::Size(fd));
    if (!armed_ || fault_ == Fault::kRenameFails || fault_ == Fault::kDenied)
      return Os::PWrite(fd, buf, n, offset);
    if (fault_ == Fault::kCrash) {
      if (broken_) return Fail(EIO);
      if (++writes_ != nth_) return Os::PWrite(fd, buf, n, offset);
    } else {
      // Writing over bytes a file already has needs no room.
      if (!grows) return Os::PWrite(fd, buf, n, offset);
      if (broken_) return Fail(ENOSPC);
      if (++writes_ != nth_) return Os::PWrite(fd, buf, n, offset);
    }
    fired_ = true;
    broken_ = true;
    if (fault_ != Fault::kDiskFull && n > 1) return Os::PWrite(fd, buf, n / 2, offset);
    return Fail(fault_ == Fault::kCrash ? EIO : ENOSPC);
  }
  int FTruncate(int fd, uint64_t size) override {
    if (broken_ && (fault_ == Fault::kCrash || size > static_cast<uint64_t>(Os::Size(fd)))) {
      return Fail(EIO);
    }
    return Os::FTruncate(fd, size);
  }
  int FSync(int fd) override {
    return broken_ && fault_ == Fault::kCrash ? Fail(EIO) : Os::FSync(fd);
  }
  int Rename(const Path& from, const Path& to) override {
    if (Denied(from) || Denied(to)) return Fail(EACCES);
    if (armed_ && (fault_ == Fault::kRenameFails || (fault_ == Fault::kCrash && broken_))) {
      fired_ = true;
      return Fail(EIO);
    }
    return Os::Rename(from, to);
  }
  int Unlink(const Path& path) override {
    if (Denied(path)) return Fail(EACCES);
    return broken_ && fault_ == Fault::kCrash ? Fail(EIO) : Os::Unlink(path);
  }

 private:
  bool Denied(const Path& path) {
    if (!armed_ || fault_ != Fault::kDenied || path.lexically_normal().parent_path() != denied_) {
      return false;
    }
    fired_ = true;
    return true;
  }
  static int Fail(int err) {
    errno = err;
    return -1;
  }

  Fault fault_ = Fault::kDiskFull;
  int nth_ = 0;
  int writes_ = 0;
  bool armed_ = false;
  bool broken_ = false;
  bool fired_ = false;
  Path denied_;
};

}  // namespace velk::engine::fs
