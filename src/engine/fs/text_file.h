#pragma once
// The one writer of the program's text files (data, layout, labels, codes, dictionary, report and
// listing files): the bytes go to a new file beside the target, and only a complete file is renamed
// over it. A failure at any point (a full disk, a lost drive, a stopped run) leaves the old file as
// it was and removes the partial one, so that no cut file ever stands under a final name.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/error.h"
#include "engine/fs/file.h"
#include "engine/fs/fs.h"

namespace velk::engine::fs {

class TextFileWriter {
 public:
  // Creates the new file beside `path` (resolved without regard to case). Raises 1104 when it
  // cannot, with a message naming `path` and the system's reason.
  explicit TextFileWriter(const Path& path);
  // Removes the new file unless Commit has put it in place.
  ~TextFileWriter();
  TextFileWriter(const TextFileWriter&) = delete;
  TextFileWriter& operator=(const TextFileWriter&) = delete;

  // The file the writer will replace, as resolved.
  const Path& path() const { return path_; }

  void Write(std::string_view bytes);
  // `text` and CR LF.
  void Line(std::string_view text);
  // Writes what is buffered, syncs the file and renames it over the target. Raises 1104, naming
  // the target, when any of it fails; the target is then as it was before.
  void Commit();

 private:
  void Flush();
  // Removes the new file and raises 1104 naming the target, with the reason `cause` gives.
  [[noreturn]] void Fail(const Error& cause);

  Path path_;
  Path tmp_;
  File file_;
  std::string buffer_;
  uint64_t written_ = 0;
  bool committed_ = false;
};

// The whole of `bytes` written to `path` through a TextFileWriter.
void WriteTextFile(const Path& path, std::string_view bytes);

}  // namespace velk::engine::fs
