// Reading compound index files (docs/formats/cdx.md). Every offset, count and bit field is checked
// before it is used, every walk visits a page at most once, and the walk's stack holds at most the
// pointers of the pages read, so work and memory are bounded by the file's size.

#include <fcntl.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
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
  Walker(const std::string& bytes, const std::string& label) : b_(bytes), label_(label) {}

  [[noreturn]] void Fail(const std::string& what) const {
    throw Error(kNotATable, label_ + ": " + what);
  }

  // The node page at `off`, which must lie whole inside the file and past the file's header.
  const char* Node(uint32_t off, const std::string& tree) const {
    if (off % kPage != 0 || off < kHeaderSize || uint64_t{off} + kPage > b_.size()) {
      Fail(tree + ": page pointer " + std::to_string(off) + " is outside the file");
    }
    return b_.data() + off;
  }

  // The header (two pages) at `off`.
  const char* Header(uint32_t off, const std::string& tree) const {
    if (off % kPage != 0 || uint64_t{off} + kHeaderSize > b_.size()) {
      Fail(tree + ": header offset " + std::to_string(off) + " is outside the file");
    }
    return b_.data() + off;
  }

  // Appends the entries of the B-tree whose header is at `header`, in key order.
  void ReadTree(uint32_t header, size_t len, char fill, const std::string& tree,
                TagBuilder& out) const {
    const char* h = Header(header, tree);
    std::vector<bool> seen(b_.size() / kPage + 1, false);
    std::vector<uint32_t> stack{Le32(h + kHdrRoot)};
    std::string prev, key;
    while (!stack.empty()) {
      const uint32_t off = stack.back();
      stack.pop_back();
      const char* pg = Node(off, tree);
      if (seen[off / kPage]) Fail(tree + ": page " + std::to_string(off) + " is reached twice");
      seen[off / kPage] = true;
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

  const std::string& b_;
  const std::string& label_;
};

std::string CString(const char* p, size_t max) {
  const void* nul = std::memchr(p, '\0', max);
  return std::string(p, nul ? static_cast<const char*>(nul) - p : max);
}

}  // namespace

CdxReader CdxReader::Open(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    throw Error(kFileNotFound, path.string() + ": file does not exist");
  }
  fs::File in = fs::File::Open(path, O_RDONLY);
  std::string bytes(in.Size(), '\0');
  in.ReadAt(0, bytes.data(), bytes.size());
  return FromBytes(std::move(bytes), path.string());
}

CdxReader CdxReader::FromBytes(std::string bytes, std::string label) {
  CdxReader r(std::move(bytes), std::move(label));
  r.ReadDirectory();
  return r;
}

void CdxReader::ReadDirectory() {
  const Walker w(bytes_, label_);
  if (bytes_.size() < kHeaderSize) w.Fail("too short for a compound index");
  const char* h = bytes_.data();
  const size_t dir_len = Le16(h + kHdrKeyLength);
  if ((static_cast<uint8_t>(h[kHdrOptions]) & kOptCompact) == 0) {
    w.Fail("not a compact compound index");
  }
  if (dir_len < 1 || dir_len > kMaxKeyLength) w.Fail("the tag directory has a bad key length");
  TagBuilder dir(static_cast<int>(dir_len));
  w.ReadTree(0, dir_len, ' ', "tag directory", dir);

  for (size_t i = 0; i < dir.size(); ++i) {
    CdxTagInfo t;
    std::string_view name = dir.key(i);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.remove_suffix(1);
    t.name = std::string(name);
    const std::string tree = "tag " + t.name;
    const char* th = w.Header(dir.recno(i), tree);
    if (dir.recno(i) < kHeaderSize) w.Fail(tree + ": header overlaps the tag directory's header");
    const uint8_t options = static_cast<uint8_t>(th[kHdrOptions]);
    if ((options & kOptCompact) == 0) w.Fail(tree + ": not in the compact format");
    t.key_length = Le16(th + kHdrKeyLength);
    if (t.key_length < 1 || t.key_length > kMaxKeyLength) w.Fail(tree + ": bad key length");
    w.Node(Le32(th + kHdrRoot), tree);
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
  Walker(bytes_, label_)
      .ReadTree(header_offsets_[i], static_cast<size_t>(t.key_length), fill, "tag " + t.name, out);
  return out;
}

}  // namespace velk::engine::index
