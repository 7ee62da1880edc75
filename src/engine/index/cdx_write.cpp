// Writing compound index files (docs/formats/cdx.md). Each B-tree (the tag directory and every tag)
// is planned first (how its sorted entries fall into leaf pages and how many interior levels sit
// above them) so that every page's offset is known before any page is written.

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>
#include <random>
#include <string_view>
#include <system_error>

#include "engine/error.h"
#include "engine/fs/file.h"
#include "engine/index/cdx_file.h"
#include "engine/index/cdx_layout.h"
#include "engine/tasks.h"

namespace velk::engine::index {

namespace {

using namespace cdx;

// Sorted entries of one B-tree, keys side by side, with what each shares with the one before
// and its trailing fill bytes (Count).
struct Entries {
  size_t len = 0;
  char fill = ' ';
  std::string keys;
  std::vector<uint32_t> recnos;
  std::vector<uint8_t> dups;
  std::vector<uint8_t> trails;
  const char* key(size_t i) const { return keys.data() + i * len; }
  size_t size() const { return recnos.size(); }
};

// Entries a thread counts or encodes at a time, and the fewest entries of a tree that go the
// threaded way.
constexpr size_t kMorselEntries = 16384;
constexpr size_t kThreadedEntries = 65536;

struct Split {
  size_t workers = 0;
  size_t morsel = 0;
};

Split SplitOf(const CdxThreads& asked, size_t entries) {
  const int threads = TaskThreads(asked.threads);
  const size_t from = asked.morsel > 0 ? 2 * asked.morsel : kThreadedEntries;
  if (threads < 2 || entries < from) return {};
  // The calling thread waits for the others, as a command's threads count it.
  return {static_cast<size_t>(threads - 1), asked.morsel > 0 ? asked.morsel : kMorselEntries};
}

struct NoOutput : TaskState {
  void Clear() { ClearState(); }
};

// Runs `part(begin, end)` over ranges of [0, n), `morsel` items each, on the split's threads, or
// over the whole on this thread. The parts must touch nothing in common but what they read.
template <typename Part>
void RunParts(const Split& split, size_t n, Part part) {
  if (split.workers > 0) {
    const size_t tasks = (n + split.morsel - 1) / split.morsel;
    const bool ran = RunTasksPolling<NoOutput>(
        [] {}, tasks, std::min(tasks, split.workers), 2 * split.workers,
        [&](size_t, size_t task, const std::atomic<size_t>&, NoOutput&) {
          part(task * split.morsel, std::min(n, (task + 1) * split.morsel));
        },
        [](size_t, NoOutput&) {});
    if (ran) return;
  }
  part(0, n);
}

// Bit fields of a leaf entry: the record number in the low bits, then the duplicate count, then
// the trailing count, in the fewest whole bytes (at least three).
struct LeafFormat {
  int rec_bits = 0;
  int count_bits = 0;
  int bytes = 0;
};

LeafFormat FormatFor(size_t len, uint32_t max_recno) {
  const int cb = static_cast<int>(std::bit_width(len));
  const int need = static_cast<int>(std::bit_width(max_recno)) + 2 * cb;
  const int bytes = std::max(3, (need + 7) / 8);
  return {bytes * 8 - 2 * cb, cb, bytes};
}

size_t Trail(const char* k, size_t len, char fill) {
  size_t t = 0;
  while (t < len && k[len - 1 - t] == fill) ++t;
  return t;
}

size_t Common(const char* a, const char* b, size_t n) {
  size_t i = 0;
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

struct Plan {
  LeafFormat fmt;
  std::vector<size_t> leaf_start;  // leaf j holds entries [leaf_start[j], leaf_start[j + 1])
  std::vector<size_t> levels;      // nodes per level, leaves first
  size_t fanout = 0;               // children of an interior node
  size_t pages() const {
    size_t n = 0;
    for (size_t l : levels) n += l;
    return n;
  }
};

// Each entry's trailing count, and its duplicate count when it follows the one before in its leaf.
// Keys are at most 240 bytes: the counts fit a byte.
void Count(Entries& e, const Split& split) {
  e.dups.resize(e.size());
  e.trails.resize(e.size());
  RunParts(split, e.size(), [&e](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
      const size_t trail = Trail(e.key(i), e.len, e.fill);
      e.trails[i] = static_cast<uint8_t>(trail);
      e.dups[i] = static_cast<uint8_t>(
          i == 0 ? 0 : std::min(Common(e.key(i - 1), e.key(i), e.len), e.len - trail));
    }
  });
}

// Duplicate and trailing counts of entry i, first of its leaf or following entry i - 1.
void Counts(const Entries& e, size_t i, bool first, size_t& dup, size_t& trail) {
  trail = e.trails[i];
  dup = first ? 0 : e.dups[i];
}

Plan MakePlan(const Entries& e) {
  Plan p;
  uint32_t max_recno = 0;
  for (uint32_t r : e.recnos) max_recno = std::max(max_recno, r);
  p.fmt = FormatFor(e.len, max_recno);
  const size_t bytes = static_cast<size_t>(p.fmt.bytes);
  p.leaf_start.push_back(0);
  size_t used = 0;
  for (size_t i = 0; i < e.size(); ++i) {
    const bool first = i == p.leaf_start.back();
    size_t dup, trail;
    Counts(e, i, first, dup, trail);
    size_t need = bytes + e.len - dup - trail;
    if (!first && used + need > kLeafSpace) {
      p.leaf_start.push_back(i);
      used = 0;
      Counts(e, i, true, dup, trail);
      need = bytes + e.len - dup - trail;
    }
    used += need;
  }
  p.leaf_start.push_back(e.size());
  p.fanout = kInteriorSpace / (e.len + 8);
  p.levels.push_back(p.leaf_start.size() - 1);
  while (p.levels.back() > 1) p.levels.push_back((p.levels.back() + p.fanout - 1) / p.fanout);
  return p;
}

void PutSiblings(char* pg, size_t j, size_t count, uint32_t first_offset) {
  PutLe32(pg + kNodeLeft, j == 0 ? kNone : first_offset + static_cast<uint32_t>((j - 1) * kPage));
  PutLe32(pg + kNodeRight,
          j + 1 == count ? kNone : first_offset + static_cast<uint32_t>((j + 1) * kPage));
}

// Writes the planned pages at `out` (zeroed, plan.pages() pages), the first at file offset
// `first_page`. Returns the root's offset.
uint32_t WriteTree(const Entries& e, const Plan& p, uint32_t first_page, char* out,
                   const Split& split) {
  const LeafFormat& f = p.fmt;
  const size_t bytes = static_cast<size_t>(f.bytes);
  const size_t leaves = p.levels[0];
  const bool single = p.levels.size() == 1;
  // Each leaf is a page of its own: threads take runs of leaves (a morsel's entries' worth).
  const size_t per_leaf = std::max<size_t>(1, e.size() / std::max<size_t>(1, leaves));
  Split leaf_split = split;
  leaf_split.morsel = std::max<size_t>(1, split.morsel / per_leaf);
  RunParts(leaf_split, leaves, [&](size_t first_leaf, size_t end_leaf) {
    for (size_t j = first_leaf; j < end_leaf; ++j) {
      char* pg = out + j * kPage;
      const size_t begin = p.leaf_start[j], end = p.leaf_start[j + 1];
      PutLe16(pg + kNodeAttr, kAttrLeaf | (single ? kAttrRoot : 0));
      PutLe16(pg + kNodeCount, static_cast<uint32_t>(end - begin));
      PutSiblings(pg, j, leaves, first_page);
      PutLe32(pg + kLeafRecMask, f.rec_bits >= 32 ? 0xFFFFFFFFu : (1u << f.rec_bits) - 1);
      pg[kLeafDupMask] = static_cast<char>((1u << f.count_bits) - 1);
      pg[kLeafTrailMask] = static_cast<char>((1u << f.count_bits) - 1);
      pg[kLeafRecBits] = static_cast<char>(f.rec_bits);
      pg[kLeafDupBits] = static_cast<char>(f.count_bits);
      pg[kLeafTrailBits] = static_cast<char>(f.count_bits);
      pg[kLeafEntryBytes] = static_cast<char>(f.bytes);
      size_t info = kLeafData, keypos = kPage;
      for (size_t i = begin; i < end; ++i) {
        size_t dup, trail;
        Counts(e, i, i == begin, dup, trail);
        const size_t stored = e.len - dup - trail;
        keypos -= stored;
        std::memcpy(pg + keypos, e.key(i) + dup, stored);
        uint64_t v = uint64_t{e.recnos[i]} | (uint64_t{dup} << f.rec_bits) |
                     (uint64_t{trail} << (f.rec_bits + f.count_bits));
        for (size_t b = 0; b < bytes; ++b, v >>= 8) pg[info + b] = static_cast<char>(v & 0xFF);
        info += bytes;
      }
      PutLe16(pg + kLeafFree, static_cast<uint32_t>(keypos - info));
    }
  });

  // Each interior entry carries the last key (and its record) of the child's subtree.
  std::vector<size_t> last(leaves);
  for (size_t j = 0; j < leaves; ++j) last[j] = p.leaf_start[j + 1] - 1;
  size_t level_base = 0;
  for (size_t k = 1; k < p.levels.size(); ++k) {
    const size_t below_base = level_base;
    level_base += p.levels[k - 1];
    const size_t nodes = p.levels[k];
    const uint32_t level_first = first_page + static_cast<uint32_t>(level_base * kPage);
    std::vector<size_t> next_last(nodes);
    for (size_t j = 0; j < nodes; ++j) {
      char* pg = out + (level_base + j) * kPage;
      const size_t c0 = j * p.fanout, c1 = std::min(c0 + p.fanout, p.levels[k - 1]);
      PutLe16(pg + kNodeAttr, k + 1 == p.levels.size() ? kAttrRoot : 0);
      PutLe16(pg + kNodeCount, static_cast<uint32_t>(c1 - c0));
      PutSiblings(pg, j, nodes, level_first);
      char* at = pg + kInteriorData;
      for (size_t c = c0; c < c1; ++c) {
        std::memcpy(at, e.key(last[c]), e.len);
        PutBe32(at + e.len, e.recnos[last[c]]);
        PutBe32(at + e.len + 4, first_page + static_cast<uint32_t>((below_base + c) * kPage));
        at += e.len + 8;
      }
      next_last[j] = last[c1 - 1];
    }
    last = std::move(next_last);
  }
  return first_page + static_cast<uint32_t>((p.pages() - 1) * kPage);
}

void WriteHeader(char* h, uint32_t root, size_t len, uint8_t options, bool descending,
                 std::string_view expr, std::string_view for_expr) {
  PutLe32(h + kHdrRoot, root);
  PutLe32(h + kHdrFreeList, kNone);
  PutLe32(h + kHdrVersion, 0);
  PutLe16(h + kHdrKeyLength, static_cast<uint32_t>(len));
  h[kHdrOptions] = static_cast<char>(options);
  h[kHdrSignature] = 1;
  PutLe16(h + kHdrOrder, descending ? 1 : 0);
  PutLe16(h + kHdrPoolLength, static_cast<uint32_t>(expr.size() + for_expr.size() + 2));
  PutLe16(h + kHdrForLength, static_cast<uint32_t>(for_expr.size() + 1));
  PutLe16(h + kHdrKeyExprLength, static_cast<uint32_t>(expr.size() + 1));
  std::memcpy(h + kHdrPool, expr.data(), expr.size());
  std::memcpy(h + kHdrPool + expr.size() + 1, for_expr.data(), for_expr.size());
}

std::string TagFileName(const std::string& name) {
  std::string n = name;
  for (char& c : n) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return n;
}

}  // namespace

void WriteCdxFile(const std::filesystem::path& path, std::span<const Tag* const> tags,
                  std::string_view table_stamp, const CdxThreads& threads) {
  if (table_stamp.size() > kMaxStamp) {
    throw Error(kInvalidArgument, path.string() + ": the table stamp is too long");
  }
  struct Item {
    const Tag* tag;
    std::string name;  // uppercase, padded to the directory's key length
    Entries entries;
    Plan plan;
  };
  std::vector<Item> items;
  for (const Tag* t : tags) {
    const TagDef& d = t->def();
    if (d.name.empty() || d.name.size() > kTagNameLength) {
      throw Error(kInvalidArgument,
                  path.string() + ": tag name '" + d.name + "' is not 1 to 10 characters");
    }
    if (d.expression.size() + d.for_expression.size() + 2 > kPoolSize) {
      throw Error(kInvalidArgument,
                  path.string() + ": expressions of tag " + d.name + " are too long");
    }
    std::string name = TagFileName(d.name);
    name.resize(kTagNameLength, ' ');
    items.push_back({t, std::move(name), {}, {}});
  }
  std::sort(items.begin(), items.end(),
            [](const Item& a, const Item& b) { return a.name < b.name; });
  for (size_t i = 1; i < items.size(); ++i) {
    if (items[i].name == items[i - 1].name) {
      throw Error(kInvalidArgument,
                  path.string() + ": tag " + items[i].tag->def().name + " is given twice");
    }
  }

  for (Item& it : items) {
    const TagDef& d = it.tag->def();
    Entries& e = it.entries;
    e.len = static_cast<size_t>(d.key.length);
    e.fill = KeyFill(d.key.type);
    e.keys.reserve(it.tag->size() * e.len);
    e.recnos.reserve(it.tag->size());
    it.tag->ForEachAscending([&e](std::string_view key, uint32_t recno) {
      e.keys.append(key);
      e.recnos.push_back(recno);
    });
    Count(e, SplitOf(threads, e.size()));
    it.plan = MakePlan(e);
  }

  // The directory's record numbers are the tags' header offsets, which follow the directory's own
  // pages; find the page count that holds them.
  Entries dir;
  dir.len = kTagNameLength;
  dir.fill = ' ';
  for (const Item& it : items) dir.keys += it.name;
  dir.recnos.resize(items.size());
  Count(dir, {});
  Plan dir_plan;
  size_t dir_pages = 1;
  for (;;) {
    uint64_t at = kHeaderSize + dir_pages * kPage;
    for (size_t i = 0; i < items.size(); ++i) {
      dir.recnos[i] = static_cast<uint32_t>(at);
      at += kHeaderSize + items[i].plan.pages() * kPage;
    }
    if (at > 0xFFFFFFFFull) {
      throw Error(kInvalidArgument, path.string() + ": the index would pass 4 GB");
    }
    dir_plan = MakePlan(dir);
    if (dir_plan.pages() <= dir_pages) break;
    dir_pages = dir_plan.pages();
  }

  size_t total = kHeaderSize + dir_pages * kPage;
  for (const Item& it : items) total += kHeaderSize + it.plan.pages() * kPage;
  std::string bytes(total, '\0');
  const uint32_t dir_root = WriteTree(dir, dir_plan, kHeaderSize, bytes.data() + kHeaderSize, {});
  WriteHeader(bytes.data(), dir_root, kTagNameLength, kOptCompact | kOptCompound, false, "", "");
  bytes[kHdrStampLength] = static_cast<char>(table_stamp.size());
  if (!table_stamp.empty()) {
    std::memcpy(bytes.data() + kHdrStamp, table_stamp.data(), table_stamp.size());
  }
  for (size_t i = 0; i < items.size(); ++i) {
    const Item& it = items[i];
    const TagDef& d = it.tag->def();
    const uint32_t h = dir.recnos[i];
    const uint32_t root =
        WriteTree(it.entries, it.plan, h + static_cast<uint32_t>(kHeaderSize),
                  bytes.data() + h + kHeaderSize, SplitOf(threads, it.entries.size()));
    uint8_t options = kOptCompact | kOptCompound;
    if (d.unique) options |= kOptUnique;
    if (!d.for_expression.empty()) options |= kOptFor;
    WriteHeader(bytes.data() + h, root, it.entries.len, options, d.descending, d.expression,
                d.for_expression);
  }
  fs::WriteFileAtomically(path, bytes, "index file");
}

}  // namespace velk::engine::index
