// Reading compound index files (docs/formats/cdx.md). Pages are read from the file as a walk
// reaches them. Every offset, count and bit field is checked before it is used, every walk visits a
// page at most once, and the walk's stack holds at most the pointers of the pages read, so work
// and memory are bounded by the pages the trees hold, not by what the file's size claims.

#include <fcntl.h>

#include <cstring>
#include <new>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "engine/error.h"
#include "engine/fs/file.h"
#include "engine/index/cdx_file.h"
#include "engine/index/cdx_layout.h"

namespace velk::engine::index {

namespace {

using namespace cdx;

uint64_t Mask(int bits) { return bits >= 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1; }
uint64_t ShiftDown(uint64_t v, int bits) { return bits >= 64 ? 0 : v >> bits; }

class Walker {
 public:
  Walker(const CdxPages& pages, const std::string& label) : p_(pages), label_(label) {}

  [[noreturn]] void Fail(const std::string& what) const {
    throw Error(kNotATable, label_ + ": " + what);
  }

  // Reads the node page at `off`, which must lie whole inside the file and past the file's header.
  void Node(uint32_t off, const std::string& tree, char* out) const {
    if (off % kPage != 0 || off < kHeaderSize || uint64_t{off} + kPage > p_.size()) {
      Fail(tree + ": page pointer " + std::to_string(off) + " is outside the file");
    }
    p_.Read(off, out, kPage);
  }

  // Reads the header (two pages) at `off`.
  void Header(uint32_t off, const std::string& tree, char* out) const {
    if (off % kPage != 0 || uint64_t{off} + kHeaderSize > p_.size()) {
      Fail(tree + ": header offset " + std::to_string(off) + " is outside the file");
    }
    p_.Read(off, out, kHeaderSize);
  }

  // Appends the entries of the B-tree whose header is at `header`, in key order.
  void ReadTree(uint32_t header, size_t len, char fill, const std::string& tree,
                TagBuilder& out) const {
    char h[kHeaderSize];
    Header(header, tree, h);
    std::unordered_set<uint32_t> seen;
    std::vector<uint32_t> stack{Le32(h + kHdrRoot)};
    std::string prev, key;
    char pg[kPage];
    while (!stack.empty()) {
      const uint32_t off = stack.back();
      stack.pop_back();
      Node(off, tree, pg);
      if (!seen.insert(off).second) {
        Fail(tree + ": page " + std::to_string(off) + " is reached twice");
      }
      const uint16_t attr = Le16(pg + kNodeAttr);
      const size_t count = Le16(pg + kNodeCount);
      if (attr > (kAttrRoot | kAttrLeaf)) {
        Fail(tree + ": page " + std::to_string(off) + " has an unknown node type");
      }
      if ((attr & kAttrLeaf) == 0) {
        if (count * (len + 8) > kInteriorSpace) {
          Fail(tree + ": interior page " + std::to_string(off) + " holds too many keys");
        }
        // Children pushed last first, so the leftmost is read next.
        for (size_t i = count; i-- > 0;) {
          stack.push_back(Be32(pg + kInteriorData + i * (len + 8) + len + 4));
        }
        continue;
      }
      ReadLeaf(pg, off, count, len, fill, tree, prev, key, out);
    }
  }

 private:
  void ReadLeaf(const char* pg, uint32_t off, size_t count, size_t len, char fill,
                const std::string& tree, std::string& prev, std::string& key,
                TagBuilder& out) const {
    const size_t bytes = static_cast<unsigned char>(pg[kLeafEntryBytes]);
    const int rb = static_cast<unsigned char>(pg[kLeafRecBits]);
    const int db = static_cast<unsigned char>(pg[kLeafDupBits]);
    const int tb = static_cast<unsigned char>(pg[kLeafTrailBits]);
    const std::string where = tree + ": leaf page " + std::to_string(off);
    if (count > 0 && (bytes < 1 || bytes > 8 || static_cast<size_t>(rb + db + tb) > bytes * 8)) {
      Fail(where + " has bad bit fields");
    }
    if (count * bytes > kLeafSpace) Fail(where + " holds too many keys");
    const size_t info_end = kLeafData + count * bytes;
    size_t keypos = kPage;
    for (size_t i = 0; i < count; ++i) {
      uint64_t v = 0;
      for (size_t k = bytes; k-- > 0;) {
        v = (v << 8) | static_cast<unsigned char>(pg[kLeafData + i * bytes + k]);
      }
      const uint64_t recno = v & Mask(rb);
      const size_t dup = ShiftDown(v, rb) & Mask(db);
      const size_t trail = ShiftDown(v, rb + db) & Mask(tb);
      if (recno > 0xFFFFFFFFu) Fail(where + " has a record number out of range");
      if (dup + trail > len) Fail(where + " has a key longer than the key length");
      if (dup > prev.size()) Fail(where + " repeats bytes of no earlier key");
      const size_t stored = len - dup - trail;
      if (keypos < info_end + stored) Fail(where + " has key bytes overlapping its entries");
      keypos -= stored;
      key.assign(prev, 0, dup);
      key.append(pg + keypos, stored);
      key.append(trail, fill);
      if (!prev.empty() && key.compare(prev) < 0) Fail(where + " has keys out of order");
      out.Add(key, static_cast<uint32_t>(recno));
      prev.swap(key);
    }
  }

  const CdxPages& p_;
  const std::string& label_;
};

std::string CString(const char* p, size_t max) {
  const void* nul = std::memchr(p, '\0', max);
  return std::string(p, nul ? static_cast<const char*>(nul) - p : max);
}

}  // namespace

uint64_t CdxPages::size() const { return file_.is_open() ? file_size_ : bytes_.size(); }

void CdxPages::Read(uint64_t offset, char* out, size_t n) const {
  if (file_.is_open()) {
    file_.ReadAt(offset, out, n);
  } else {
    std::memcpy(out, bytes_.data() + offset, n);
  }
}

CdxReader CdxReader::Open(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    throw Error(kFileNotFound, path.string() + ": file does not exist");
  }
  CdxPages pages;
  pages.file_ = fs::File::Open(path, O_RDONLY);
  pages.file_size_ = pages.file_.Size();
  return Checked(std::move(pages), path.string());
}

CdxReader CdxReader::FromBytes(std::string bytes, std::string label) {
  CdxPages pages;
  pages.bytes_ = std::move(bytes);
  return Checked(std::move(pages), std::move(label));
}

CdxReader CdxReader::Checked(CdxPages pages, std::string label) {
  CdxReader r(std::move(pages), std::move(label));
  try {
    r.ReadDirectory();
  } catch (const std::bad_alloc&) {
    throw Error(kNotATable, r.label_ + ": the tag directory does not fit in memory");
  }
  return r;
}

void CdxReader::ReadDirectory() {
  const Walker w(pages_, label_);
  if (pages_.size() < kHeaderSize) w.Fail("too short for a compound index");
  char h[kHeaderSize];
  w.Header(0, "tag directory", h);
  const size_t dir_len = Le16(h + kHdrKeyLength);
  if ((static_cast<uint8_t>(h[kHdrOptions]) & kOptCompact) == 0) {
    w.Fail("not a compact compound index");
  }
  if (dir_len < 1 || dir_len > kMaxKeyLength) w.Fail("the tag directory has a bad key length");
  const size_t stamp = static_cast<unsigned char>(h[kHdrStampLength]);
  if (stamp > 0 && stamp <= kMaxStamp && h[kHdrStampLength + 1] == 0 &&
      h[kHdrStampLength + 2] == 0 && h[kHdrStampLength + 3] == 0) {
    table_stamp_.assign(h + kHdrStamp, stamp);
  }
  TagBuilder dir(static_cast<int>(dir_len));
  w.ReadTree(0, dir_len, ' ', "tag directory", dir);

  for (size_t i = 0; i < dir.size(); ++i) {
    CdxTagInfo t;
    std::string_view name = dir.key(i);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.remove_suffix(1);
    t.name = std::string(name);
    const std::string tree = "tag " + t.name;
    if (dir.recno(i) < kHeaderSize) w.Fail(tree + ": header overlaps the tag directory's header");
    char th[kHeaderSize];
    w.Header(dir.recno(i), tree, th);
    const uint8_t options = static_cast<uint8_t>(th[kHdrOptions]);
    if ((options & kOptCompact) == 0) w.Fail(tree + ": not in the compact format");
    t.key_length = Le16(th + kHdrKeyLength);
    if (t.key_length < 1 || t.key_length > kMaxKeyLength) w.Fail(tree + ": bad key length");
    char root[kPage];
    w.Node(Le32(th + kHdrRoot), tree, root);
    t.unique = (options & kOptUnique) != 0;
    t.descending = Le16(th + kHdrOrder) != 0;
    t.expression = CString(th + kHdrPool, kPoolSize);
    const size_t for_at = t.expression.size() + 1;
    if ((options & kOptFor) != 0 && for_at < kPoolSize) {
      t.for_expression = CString(th + kHdrPool + for_at, kPoolSize - for_at);
    }
    tags_.push_back(std::move(t));
    header_offsets_.push_back(dir.recno(i));
  }
}

TagBuilder CdxReader::ReadEntries(size_t i, char fill) const {
  const CdxTagInfo& t = tags_.at(i);
  TagBuilder out(t.key_length);
  try {
    Walker(pages_, label_)
        .ReadTree(header_offsets_[i], static_cast<size_t>(t.key_length), fill, "tag " + t.name,
                  out);
  } catch (const std::bad_alloc&) {
    throw Error(kNotATable, label_ + ": tag " + t.name + " does not fit in memory");
  }
  return out;
}

}  // namespace velk::engine::index
