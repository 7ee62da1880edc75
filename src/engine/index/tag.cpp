/*
 * Keeps the entries of one index tag sorted in a list of chunks, each a string of fixed-width
 * entries: the key bytes, then the record number. Bound, a binary search over the chunks and then
 * inside one, carries the seeks, inserts and erases. Descending tags store inverted key bytes, so
 * one ascending comparison serves both directions. Unique tags still store every entry; the
 * walking methods show only the first of each key. Inserting or erasing can shift entries, so a
 * Position taken earlier may then name another one.
 */
#include "engine/index/tag.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstring>
#include <utility>

namespace velk::engine::index {

namespace {

// A bulk build fills chunks to this many entries; an insert splits a chunk past twice as many.
constexpr size_t kBuildChunk = 1024;
constexpr size_t kMaxChunk = 2 * kBuildChunk;
// The longest key plus its four record number bytes; it sizes the stack buffers that hold a search
// target.
constexpr size_t kMaxWidth = kMaxKeyLength + 4;

// High byte first, so that comparing bytes orders records by number within a key: 255 is 00 00 00
// FF and 256 is 00 00 01 00. Low byte first would put 256 ahead.
void PutRecno(uint32_t recno, char* out) {
  out[0] = static_cast<char>(recno >> 24);
  out[1] = static_cast<char>(recno >> 16);
  out[2] = static_cast<char>(recno >> 8);
  out[3] = static_cast<char>(recno);
}

uint32_t GetRecno(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return (uint32_t{u[0]} << 24) | (uint32_t{u[1]} << 16) | (uint32_t{u[2]} << 8) | u[3];
}

// The first eight bytes as a big-endian number, so that comparing heads is comparing bytes.
uint64_t Head(const char* p, size_t width) {
  uint64_t h = 0;
  const size_t n = std::min<size_t>(8, width);
  for (size_t i = 0; i < n; ++i) h = (h << 8) | static_cast<unsigned char>(p[i]);
  // Left-aligns entries shorter than eight bytes: a one-byte key makes a five-byte entry, shifted
  // up by 24 bits. An entry has at least those five bytes, so the shift stays below 64.
  return h << (8 * (8 - n));
}

// memcmp's sign for `n` bytes; keys of 8 to 16 bytes (the common record keys) as two big-endian
// words, without a call: the first eight bytes, then the last eight (which, when the first are
// equal, differ only where the rest does).
inline int CompareBytes(const char* a, const char* b, size_t n) {
  if (n < 8 || n > 16) return std::memcmp(a, b, n);
  uint64_t x, y;
  std::memcpy(&x, a, 8);
  std::memcpy(&y, b, 8);
  if (x == y) {
    std::memcpy(&x, a + n - 8, 8);
    std::memcpy(&y, b + n - 8, 8);
    if (x == y) return 0;
  }
  // A little-endian load leaves the first byte lowest; the swap makes it the most significant, as
  // memcmp would weigh it.
  x = __builtin_bswap64(x);
  y = __builtin_bswap64(y);
  return x < y ? -1 : 1;
}

}  // namespace

void TagBuilder::Reserve(size_t n) {
  keys_.reserve(n * key_length_);
  recnos_.reserve(n);
}

// Unlike Reserve, this creates the entries: new ones hold zero bytes and record number 0 until
// they are overwritten.
void TagBuilder::Resize(size_t n) {
  keys_.resize(n * key_length_);
  recnos_.resize(n);
}

void TagBuilder::Add(std::string_view key, uint32_t recno) {
  assert(key.size() == key_length_);
  keys_.append(key.data(), key_length_);
  recnos_.push_back(recno);
}

Tag::Tag(TagDef def)
    : def_(std::move(def)),
      key_length_(static_cast<size_t>(def_.key.length)),
      width_(key_length_ + 4) {
  assert(def_.key.length >= 1 && def_.key.length <= kMaxKeyLength);
  Touch();
}

void Tag::Touch() {
  // One counter for every tag, so that a tag made where another stood has a version of its own.
  static std::atomic<uint64_t> versions{0};
  // The increment comes first, so versions start at 1 and 0 is not handed out.
  version_ = ++versions;
}

// Inverting each byte reverses the order: 'A' (41) becomes BE and 'B' (42) becomes BD, so 'B'
// sorts first. The record number is not inverted by the callers, so records still ascend within a
// key.
void Tag::Stored(std::string_view key, char* out) const {
  assert(key.size() == key_length_);
  if (def_.descending) {
    for (size_t i = 0; i < key_length_; ++i) out[i] = static_cast<char>(~key[i]);
  } else {
    std::memcpy(out, key.data(), key_length_);
  }
}

void Tag::Clear() {
  chunks_.clear();
  size_ = 0;
  Touch();
}

void Tag::Build(TagBuilder entries) {
  Touch();
  assert(entries.key_length_ == key_length_);
  Clear();
  const size_t n = entries.size();
  if (n == 0) return;

  // Entries given in the tag's order (a table whose records stand in key order), each once, go
  // into the chunks as they come.
  bool in_order = !def_.descending;
  for (size_t i = 1; in_order && i < n; ++i) {
    const int c = CompareBytes(entries.key(i - 1).data(), entries.key(i).data(), key_length_);
    // Strict ascent also rules out repeats: (A,3) (A,5) (B,1) passes, while a second (A,3) sends
    // the whole build to the sorting route, which drops it.
    in_order = c < 0 || (c == 0 && entries.recno(i - 1) < entries.recno(i));
  }
  if (in_order) {
    for (size_t i = 0; i < n; ++i) {
      if (chunks_.empty() || chunks_.back().size() >= kBuildChunk * width_) {
        chunks_.emplace_back();
        chunks_.back().reserve(kBuildChunk * width_);
      }
      std::string& c = chunks_.back();
      // The raw key is already its stored form here, because descending tags never take this path.
      c.append(entries.key(i));
      char recno[4];
      PutRecno(entries.recno(i), recno);
      c.append(recno, 4);
    }
    size_ = n;
    return;
  }

  std::string arena(n * width_, '\0');
  for (size_t i = 0; i < n; ++i) {
    char* e = arena.data() + i * width_;
    Stored(entries.key(i), e);
    PutRecno(entries.recno(i), e + key_length_);
  }
  entries = TagBuilder(static_cast<int>(key_length_));  // free the input early

  struct Item {
    uint64_t head;
    uint32_t index;
  };
  std::vector<Item> items(n);
  for (size_t i = 0; i < n; ++i) {
    items[i] = {Head(arena.data() + i * width_, width_), static_cast<uint32_t>(i)};
  }
  const char* base = arena.data();
  const size_t width = width_;
  // Sorts small items instead of whole entries. The head settles most of the work without touching
  // the arena; when entries have eight bytes or fewer it holds all of them, and otherwise the
  // comparison resumes at byte 8.
  std::sort(items.begin(), items.end(), [base, width](const Item& a, const Item& b) {
    if (a.head != b.head) return a.head < b.head;
    if (width <= 8) return false;
    return std::memcmp(base + a.index * width + 8, base + b.index * width + 8, width - 8) < 0;
  });

  const char* prev = nullptr;
  for (const Item& it : items) {
    const char* e = base + size_t{it.index} * width_;
    // Only an identical key and record pair is dropped; equal keys of different records stay, even
    // in a unique tag. `prev` points into the arena, which does not move while the chunks grow.
    if (prev != nullptr && CompareBytes(prev, e, width_) == 0) continue;
    if (chunks_.empty() || chunks_.back().size() >= kBuildChunk * width_) {
      chunks_.emplace_back();
      chunks_.back().reserve(kBuildChunk * width_);
    }
    chunks_.back().append(e, width_);
    ++size_;
    prev = e;
  }
}

// Finds the first entry whose leading `n` bytes are not below the target or, with `upper`, are
// above it. With keys A A B and target A, that is entry 0, or entry 2 with `upper`. Callers choose
// `n`: the whole entry for an exact pair, the key length to ignore records, or less for a prefix.
Tag::Position Tag::Bound(const char* t, size_t n, bool upper) const {
  // The first chunk whose last entry is not before the target holds the bound.
  auto before = [&](const char* e) {
    const int c = CompareBytes(e, t, n);
    return upper ? c <= 0 : c < 0;
  };
  size_t lo = 0, hi = chunks_.size();
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    const std::string& c = chunks_[mid];
    // Reading the last entry relies on no chunk being empty, a rule that Erase keeps.
    if (before(c.data() + c.size() - width_)) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (lo == chunks_.size()) return End();
  const char* d = chunks_[lo].data();
  size_t a = 0, b = ChunkCount(lo);
  while (a < b) {
    const size_t mid = a + (b - a) / 2;
    if (before(d + mid * width_)) {
      a = mid + 1;
    } else {
      b = mid;
    }
  }
  return {lo, a};
}

bool Tag::Insert(std::string_view key, uint32_t recno) {
  char e[kMaxWidth];
  Stored(key, e);
  PutRecno(recno, e + key_length_);
  Position p = Bound(e, width_, false);
  // The pair is already present: nothing changes, and the version stays too.
  if (!AtEnd(p) && CompareBytes(At(p), e, width_) == 0) return false;
  if (chunks_.empty()) {
    chunks_.emplace_back();
    p = {0, 0};
  } else if (AtEnd(p)) {
    // The end position names no chunk, so an entry beyond all others is appended to the last one.
    p = {chunks_.size() - 1, ChunkCount(chunks_.size() - 1)};
  }
  Touch();
  std::string& c = chunks_[p.chunk];
  c.insert(p.offset * width_, e, width_);
  ++size_;
  // The 2049th entry triggers the split: 1024 stay and 1025 move to a new chunk right after. The
  // tail is copied out first, because inserting into the list can move the chunks and leave `c`
  // dangling.
  if (c.size() > kMaxChunk * width_) {
    const size_t half = (ChunkCount(p.chunk) / 2) * width_;
    std::string tail = c.substr(half);
    c.resize(half);
    chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(p.chunk) + 1, std::move(tail));
  }
  return true;
}

bool Tag::Erase(std::string_view key, uint32_t recno) {
  const Position p = Find(key, recno);
  if (AtEnd(p)) return false;
  Touch();
  std::string& c = chunks_[p.chunk];
  c.erase(p.offset * width_, width_);
  // An empty chunk would break Bound, which reads the last entry of each chunk it probes.
  if (c.empty()) chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(p.chunk));
  --size_;
  return true;
}

void Tag::Update(std::string_view old_key, std::string_view new_key, uint32_t recno) {
  // An unchanged key returns early, keeping the version. Otherwise the new entry goes in even if
  // the old one was not found.
  if (old_key == new_key) return;
  Erase(old_key, recno);
  Insert(new_key, recno);
}

Tag::Position Tag::RawNext(Position p) const {
  if (AtEnd(p)) return p;
  if (++p.offset < ChunkCount(p.chunk)) return p;
  return {p.chunk + 1, 0};
}

// From the end this steps to the last entry; from the first entry it returns the end, which
// therefore also means "nothing before".
Tag::Position Tag::RawPrev(Position p) const {
  if (AtEnd(p))
    return chunks_.empty() ? End()
                           : Position{chunks_.size() - 1, ChunkCount(chunks_.size() - 1) - 1};
  if (p.offset > 0) return {p.chunk, p.offset - 1};
  if (p.chunk == 0) return End();
  return {p.chunk - 1, ChunkCount(p.chunk - 1) - 1};
}

Tag::Position Tag::GroupStart(Position p) const {
  const Position q = RawPrev(p);
  // Comparing with the neighbour alone settles the usual case of a key with one record; only a
  // repeated key costs a search. `p` must name an entry.
  if (AtEnd(q) || CompareBytes(At(q), At(p), key_length_) != 0) return p;
  return Bound(At(p), key_length_, false);
}

Tag::Position Tag::First() const { return chunks_.empty() ? End() : Position{0, 0}; }

Tag::Position Tag::Last() const {
  const Position p = RawPrev(End());
  return (AtEnd(p) || !def_.unique) ? p : GroupStart(p);
}

Tag::Position Tag::Next(Position p) const {
  const Position q = RawNext(p);
  if (!def_.unique || AtEnd(q) || CompareBytes(At(q), At(p), key_length_) != 0) return q;
  // Jumps the rest of the group in one search: in a unique tag holding A/1 A/4 B/2, the step from
  // A/1 lands on B/2.
  return Bound(At(p), key_length_, true);
}

Tag::Position Tag::Prev(Position p) const {
  const Position q = RawPrev(p);
  return (AtEnd(q) || !def_.unique) ? q : GroupStart(q);
}

// The result may hold a later key, or be the end, when `key` is absent; KeyEquals tells these
// apart.
Tag::Position Tag::Seek(std::string_view key) const {
  char e[kMaxWidth];
  Stored(key, e);
  return Bound(e, key_length_, false);
}

// `from` is only a hint: the answer equals Seek's, reached faster when the target lies just ahead.
// An out-of-range position falls back to Seek.
Tag::Position Tag::SeekFrom(std::string_view key, Position from) const {
  if (from.chunk < chunks_.size() && from.offset < ChunkCount(from.chunk)) {
    char e[kMaxWidth];
    Stored(key, e);
    // When the entry before `from` is before `key`, so is every earlier one: the first entry
    // from there on that is not before `key` is the answer. A few steps, then a search.
    const Position before = RawPrev(from);
    // The entry before is already at or past the key, so the answer may lie further back and
    // walking forward could miss it.
    if (!AtEnd(before) && CompareBytes(At(before), e, key_length_) >= 0) {
      return Bound(e, key_length_, false);
    }
    Position p = from;
    for (int step = 0; step < 8 && !AtEnd(p); ++step, p = RawNext(p)) {
      if (CompareBytes(At(p), e, key_length_) >= 0) return p;
    }
    if (AtEnd(p)) return p;
    return Bound(e, key_length_, false);
  }
  return Seek(key);
}

Tag::Position Tag::SeekPrefix(std::string_view prefix) const {
  const size_t n = std::min(prefix.size(), key_length_);
  char e[kMaxWidth];
  for (size_t i = 0; i < n; ++i) e[i] = def_.descending ? static_cast<char>(~prefix[i]) : prefix[i];
  // An empty prefix compares equal to everything and so yields the first entry; one longer than
  // the key was cut above.
  return Bound(e, n, false);
}

Tag::Position Tag::Find(std::string_view key, uint32_t recno) const {
  char e[kMaxWidth];
  Stored(key, e);
  PutRecno(recno, e + key_length_);
  const Position p = Bound(e, width_, false);
  return (!AtEnd(p) && CompareBytes(At(p), e, width_) == 0) ? p : End();
}

std::string Tag::Key(Position p) const {
  std::string k(At(p), key_length_);
  if (def_.descending) {
    for (char& ch : k) ch = static_cast<char>(~ch);
  }
  return k;
}

uint32_t Tag::Recno(Position p) const { return GetRecno(At(p) + key_length_); }

bool Tag::KeyEquals(Position p, std::string_view key) const {
  if (AtEnd(p) || key.size() != key_length_) return false;
  char e[kMaxWidth];
  Stored(key, e);
  return CompareBytes(At(p), e, key_length_) == 0;
}

bool Tag::KeyStartsWith(Position p, std::string_view prefix) const {
  // An overlong prefix matches nothing here, whereas SeekPrefix cuts it.
  if (AtEnd(p) || prefix.size() > key_length_) return false;
  const char* s = At(p);
  for (size_t i = 0; i < prefix.size(); ++i) {
    const char c = def_.descending ? static_cast<char>(~s[i]) : s[i];
    if (c != prefix[i]) return false;
  }
  return true;
}

void Tag::ForEachAscending(
    const std::function<void(std::string_view key, uint32_t recno)>& fn) const {
  if (!def_.descending && !def_.unique) {
    // Stored order is the order asked for: every entry of every chunk in turn.
    for (const std::string& c : chunks_) {
      for (const char* e = c.data(); e < c.data() + c.size(); e += width_) {
        fn(std::string_view(e, key_length_), GetRecno(e + key_length_));
      }
    }
    return;
  }
  if (!def_.descending) {
    for (Position p = First(); !AtEnd(p); p = Next(p)) {
      fn(std::string_view(At(p), key_length_), Recno(p));
    }
    return;
  }
  // Stored order is keys descending, records ascending within a key: walk the key groups from the
  // back and each group forwards.
  std::string key;
  Position p = RawPrev(End());
  while (!AtEnd(p)) {
    const Position start = GroupStart(p);
    // The key is turned back from its inverted form into a buffer reused for each group, so the
    // view given to `fn` holds only during the call.
    key = Key(start);
    if (def_.unique) {
      fn(key, Recno(start));
    } else {
      // Stored B/2 A/1 A/3 comes out as A/1 A/3 B/2: `p` is the group's last entry, where the
      // forward walk stops.
      for (Position q = start;; q = RawNext(q)) {
        fn(key, Recno(q));
        if (q == p) break;
      }
    }
    p = RawPrev(start);
  }
}

}  // namespace velk::engine::index
