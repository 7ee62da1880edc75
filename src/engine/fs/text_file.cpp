#include "engine/fs/text_file.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "engine/error.h"

namespace velk::engine::fs {
namespace {

constexpr size_t kBufferSize = size_t{1} << 20;

// The new file's name: the target's with a suffix no program file has, so that a file left by a
// killed process is never taken for a complete one.
Path BesideName(const Path& target, unsigned salt) {
  return target.parent_path() /
         (target.filename().string() + ".part" + std::to_string(salt % 1000000));
}

}  // namespace

TextFileWriter::TextFileWriter(const Path& path) : path_(Resolve(path)) {
  std::random_device rd;
  int err = 0;
  for (int attempt = 0; attempt < 8; ++attempt) {
    tmp_ = BesideName(path_, rd());
    file_ = File::TryOpen(tmp_, O_RDWR | O_CREAT | O_EXCL, err, 0666);
    if (err != EEXIST) break;
  }
  // 1104 whatever the reason: the error trap shows its message, which names the file (a denied
  // file, 1705, would be reported as a table in use).
  if (err != 0) throw Error(kIoError, "Cannot write " + path_.string() + ": " + std::strerror(err));
  buffer_.reserve(kBufferSize);
}

TextFileWriter::~TextFileWriter() {
  if (committed_) return;
  file_.Close();
  RemoveQuietly(tmp_);
}

void TextFileWriter::Write(std::string_view bytes) {
  if (buffer_.size() + bytes.size() > kBufferSize) Flush();
  if (bytes.size() >= kBufferSize) {
    try {
      file_.WriteAt(written_, bytes.data(), bytes.size());
    } catch (const Error& e) {
      Fail(e);
    }
    written_ += bytes.size();
    return;
  }
  buffer_.append(bytes);
}

void TextFileWriter::Line(std::string_view text) {
  Write(text);
  Write("\r\n");
}

void TextFileWriter::Flush() {
  if (buffer_.empty()) return;
  try {
    file_.WriteAt(written_, buffer_.data(), buffer_.size());
  } catch (const Error& e) {
    Fail(e);
  }
  written_ += buffer_.size();
  buffer_.clear();
}

void TextFileWriter::Commit() {
  Flush();
  try {
    file_.Sync();
    file_.Close();
    ReplaceFile(tmp_, path_);
  } catch (const Error& e) {
    Fail(e);
  }
  committed_ = true;
}

void TextFileWriter::Fail(const Error& cause) {
  file_.Close();
  RemoveQuietly(tmp_);
  // The file seam's messages end with the system's reason; the new file's own name means nothing
  // to the user.
  const std::string what = cause.what();
  const size_t colon = what.rfind(": ");
  const std::string reason = colon == std::string::npos ? what : what.substr(colon + 2);
  throw Error(kIoError, "Cannot write " + path_.string() + ": " + reason);
}

void WriteTextFile(const Path& path, std::string_view bytes) {
  TextFileWriter out(path);
  out.Write(bytes);
  out.Commit();
}

}  // namespace velk::engine::fs
