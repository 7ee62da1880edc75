#pragma once
// Compound index files (`.cdx`): a set of tags in one file of 512-byte pages, laid out as
// docs/formats/cdx.md describes, so that other programs reading that layout find our tags and keys,
// and we read back the tags of files other programs wrote.
//
// Writing replaces the whole file: the new file is written beside the old one and renamed over it,
// so a failure leaves the old file as it was. Reading keeps the file open and reads the pages a
// walk reaches, checking them as it goes: every page pointer must name a page inside the file, no
// page may be reached twice, key counts and bit fields must fit their page, and keys must come in
// order. A file that fails a check raises Error 15 ("<path>: <what is wrong>"), and so does a tree
// too large for memory; nothing in a damaged file can crash the reader, make it loop or make it
// take memory the file's pages do not hold. A missing file raises Error 1, a file that cannot be
// read or written Error 1104 (1705 when access is denied).

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/fs/file.h"
#include "engine/index/tag.h"

namespace velk::engine::index {

// Writes `tags` to `path`, replacing any file there. Each tag is stored under its name in
// uppercase, with its expression and FOR texts, direction, uniqueness, key length, and the entries
// it shows (ForEachAscending). Raises Error 11 for a tag name that is empty, longer than 10 bytes
// or given twice (without regard to case), or for expression texts longer than the header holds
// (together 510 bytes).
// `table_stamp` (at most 64 bytes; empty for none) is kept in the file for table_stamp() to give
// back: what the caller knows of its table's state when the keys were current.
// The leaf pages of a large tag are encoded on `threads` threads (engine/tasks.h's TaskThreads
// takes it; 1 keeps them on the calling thread), `morsel` entries a thread at a time (0: the
// writer's own, small in tests so that small tags go the threaded way too); the file's bytes are
// those of one thread.
struct CdxThreads {
  int threads = 1;
  size_t morsel = 0;
};
void WriteCdxFile(const std::filesystem::path& path, std::span<const Tag* const> tags,
                  std::string_view table_stamp = {}, const CdxThreads& threads = {});

// A tag as the file describes it. The file does not say of what type the key is: the caller learns
// that from the expression.
struct CdxTagInfo {
  std::string name;  // as stored: uppercase, trailing blanks removed
  std::string expression;
  std::string for_expression;  // empty when the tag has no FOR condition
  bool descending = false;
  bool unique = false;
  int key_length = 0;
};

// Where a reader's pages come from: an open file, or bytes in memory.
class CdxPages {
 public:
  uint64_t size() const;
  // REQUIRES: offset + n <= size().
  void Read(uint64_t offset, char* out, size_t n) const;

 private:
  friend class CdxReader;
  fs::File file_;
  uint64_t file_size_ = 0;
  std::string bytes_;
};

class CdxReader {
 public:
  // Opens the file and checks its tag directory and every tag's header.
  static CdxReader Open(const std::filesystem::path& path);
  // The same over bytes already in memory; `label` stands for the path in messages.
  static CdxReader FromBytes(std::string bytes, std::string label);

  // The stamp the file was written with; empty when it has none (files of other programs).
  const std::string& table_stamp() const { return table_stamp_; }

  // In the directory's order (by name).
  const std::vector<CdxTagInfo>& tags() const { return tags_; }

  // The entries of tags()[i] in the order the file stores them (ascending keys, whatever the tag's
  // direction). `fill` is the byte the file's trailing compression dropped: KeyFill of the key's
  // type (a blank for character keys, a zero byte for the others). Checks every page it reads.
  TagBuilder ReadEntries(size_t i, char fill) const;

 private:
  CdxReader(CdxPages pages, std::string label)
      : pages_(std::move(pages)), label_(std::move(label)) {}
  static CdxReader Checked(CdxPages pages, std::string label);
  void ReadDirectory();

  CdxPages pages_;
  std::string label_;
  std::vector<CdxTagInfo> tags_;
  std::vector<uint32_t> header_offsets_;
  std::string table_stamp_;
};

}  // namespace velk::engine::index
