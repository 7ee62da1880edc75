#include "engine/command/key_index.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace velk::engine::command {
namespace {

// Equality of two keys; keys of 8 to 16 bytes (a unit's identifier and a year) without a call.
inline bool Same(std::string_view a, std::string_view b) {
  const size_t n = a.size();
  if (n != b.size()) return false;
  if (n >= 8 && n <= 16) {
    uint64_t a0, a1, b0, b1;
    std::memcpy(&a0, a.data(), 8);
    std::memcpy(&b0, b.data(), 8);
    std::memcpy(&a1, a.data() + n - 8, 8);
    std::memcpy(&b1, b.data() + n - 8, 8);
    return ((a0 ^ b0) | (a1 ^ b1)) == 0;
  }
  return a == b;
}

// The order of two keys, byte by byte as memcmp gives it; keys of one length of 8 to 16 bytes
// compare as two big-endian words, without a call.
inline bool Less(std::string_view a, std::string_view b) {
  const size_t n = a.size();
  if (n == b.size() && n >= 8 && n <= 16) {
    uint64_t a0, a1, b0, b1;
    std::memcpy(&a0, a.data(), 8);
    std::memcpy(&b0, b.data(), 8);
    if (a0 != b0) return __builtin_bswap64(a0) < __builtin_bswap64(b0);
    // The last eight bytes overlap the first eight for a key shorter than 16; those agree.
    std::memcpy(&a1, a.data() + n - 8, 8);
    std::memcpy(&b1, b.data() + n - 8, 8);
    return __builtin_bswap64(a1) < __builtin_bswap64(b1);
  }
  return a < b;
}

}  // namespace

uint32_t KeyIndex::Hash(std::string_view key) {
  const size_t h = std::hash<std::string_view>{}(key);
  return static_cast<uint32_t>(h ^ (h >> 32));
}

std::string_view KeyIndex::KeyAt(uint32_t entry) const {
  if (fixed_ >= 0) {
    return std::string_view(bytes_).substr(static_cast<size_t>(entry) * fixed_,
                                           static_cast<size_t>(fixed_));
  }
  return std::string_view(bytes_).substr(offsets_[entry], offsets_[entry + 1] - offsets_[entry]);
}

size_t KeyIndex::SlotsFor(size_t keys) {
  // At most four keys in five slots: a power of two at that load keeps probes short.
  size_t want = 16;
  while (want * 4 < keys * 5) want *= 2;
  return want;
}

void KeyIndex::Reserve(size_t keys) { chains_.reserve(keys); }

void KeyIndex::BuildSlots(size_t slots) {
  slots_.assign(slots, {});
  const size_t mask = slots_.size() - 1;
  for (uint32_t e = 0; e < chains_.size(); ++e) {
    const uint32_t h = Hash(KeyAt(e));
    size_t i = h & mask;
    while (slots_[i].entry != 0) i = (i + 1) & mask;
    slots_[i] = {e + 1, h};
  }
}

void KeyIndex::Rehash(size_t slots) {
  std::vector<Slot> old(slots);
  old.swap(slots_);
  const size_t mask = slots_.size() - 1;
  for (const Slot& s : old) {
    if (s.entry == 0) continue;
    size_t i = s.hash & mask;
    while (slots_[i].entry != 0) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

void KeyIndex::Insert(std::string_view key, uint32_t& entry, bool& added) {
  const uint32_t e = static_cast<uint32_t>(chains_.size());
  size_t i = 0;
  uint32_t h = 0;
  if (sorted_ && e > 0) {
    const std::string_view last = KeyAt(e - 1);
    if (Same(key, last)) {
      entry = e - 1;
      added = false;
      return;
    }
    if (Less(key, last)) {
      sorted_ = false;
      BuildSlots(SlotsFor(std::max(chains_.capacity(), chains_.size() + 1)));
    }
  }
  if (!sorted_) {
    if ((chains_.size() + 1) * 5 > slots_.size() * 4) Rehash(SlotsFor(chains_.size() + 1) * 2);
    const size_t mask = slots_.size() - 1;
    h = Hash(key);
    i = h & mask;
    while (slots_[i].entry != 0) {
      const uint32_t f = slots_[i].entry - 1;
      if (slots_[i].hash == h && Same(KeyAt(f), key)) {
        entry = f;
        added = false;
        return;
      }
      i = (i + 1) & mask;
    }
  }
  if (chains_.empty()) {
    // The keys of one command are mostly alike in length: the first one sizes the key buffer,
    // and while every key has its length no offsets are kept.
    fixed_ = static_cast<int>(key.size());
    bytes_.reserve(chains_.capacity() * key.size());
  } else if (fixed_ >= 0 && key.size() != static_cast<size_t>(fixed_)) {
    offsets_.resize(chains_.size() + 1);
    for (size_t k = 0; k <= chains_.size(); ++k) offsets_[k] = static_cast<uint32_t>(k * fixed_);
    fixed_ = -1;
  }
  if (!sorted_) slots_[i] = {e + 1, h};
  bytes_.append(key);
  if (fixed_ < 0) offsets_.push_back(static_cast<uint32_t>(bytes_.size()));
  chains_.push_back({});
  entry = e;
  added = true;
}

Chain& KeyIndex::Insert(std::string_view key) {
  uint32_t e;
  bool added;
  Insert(key, e, added);
  return chains_[e];
}

uint32_t KeyIndex::LowerBound(uint32_t lo, uint32_t hi, std::string_view key) const {
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    if (Less(KeyAt(mid), key)) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

uint32_t KeyIndex::FindEntry(std::string_view key) const {
  if (sorted_) {
    const uint32_t lo = LowerBound(0, static_cast<uint32_t>(chains_.size()), key);
    return lo < chains_.size() && Same(KeyAt(lo), key) ? lo : kNoEntry;
  }
  if (slots_.empty()) return kNoEntry;
  const size_t mask = slots_.size() - 1;
  const uint32_t h = Hash(key);
  for (size_t i = h & mask; slots_[i].entry != 0; i = (i + 1) & mask) {
    if (slots_[i].hash != h) continue;
    const uint32_t e = slots_[i].entry - 1;
    if (Same(KeyAt(e), key)) return e;
  }
  return kNoEntry;
}

const Chain* KeyIndex::Find(std::string_view key) const {
  const uint32_t e = FindEntry(key);
  return e == kNoEntry ? nullptr : &chains_[e];
}

const Chain* KeyIndex::Find(std::string_view key, uint32_t& hint) const {
  if (hint != kNoEntry) {
    // The next entry first (the next unit of the driving table), then the same one (several
    // driving rows of one unit).
    const uint32_t next = hint + 1;
    if (next < chains_.size() && Same(KeyAt(next), key)) {
      hint = next;
      return &chains_[next];
    }
    if (Same(KeyAt(hint), key)) return &chains_[hint];
    if (sorted_ && Less(KeyAt(hint), key)) {
      // A key further on, when the driving table holds units the built one lacks (or the other
      // way round): gallop from the hint, then search the last stride.
      const uint32_t n = static_cast<uint32_t>(chains_.size());
      uint32_t lo = next, hi = next, step = 1;
      while (hi < n && Less(KeyAt(hi), key)) {
        lo = hi + 1;
        hi = lo + step;
        step *= 2;
      }
      lo = LowerBound(lo, std::min(hi, n), key);
      // On a miss the hint moves to the last key before this one, where the next lookup starts.
      if (lo < n && Same(KeyAt(lo), key)) {
        hint = lo;
        return &chains_[lo];
      }
      hint = lo - 1;
      return nullptr;
    }
  }
  const uint32_t e = FindEntry(key);
  if (e == kNoEntry) return nullptr;
  hint = e;
  return &chains_[e];
}

bool KeyIndex::AppendSorted(const KeyIndex& part, uint32_t row_offset) {
  if (part.chains_.empty()) return true;
  if (!sorted_ || !part.sorted_ || part.fixed_ < 0) return false;
  if (!chains_.empty() &&
      (fixed_ != part.fixed_ ||
       !Less(KeyAt(static_cast<uint32_t>(chains_.size() - 1)), part.KeyAt(0)))) {
    return false;
  }
  if (chains_.empty()) {
    fixed_ = part.fixed_;
    bytes_.reserve(chains_.capacity() * static_cast<size_t>(fixed_));
  }
  bytes_.append(part.bytes_);
  for (const Chain& c : part.chains_) {
    chains_.push_back({c.head == kNoRow ? kNoRow : c.head + row_offset,
                       c.tail == kNoRow ? kNoRow : c.tail + row_offset});
  }
  return true;
}

void KeyIndex::Clear() {
  std::vector<Slot>().swap(slots_);
  std::vector<uint32_t>().swap(offsets_);
  std::string().swap(bytes_);
  std::vector<Chain>().swap(chains_);
  fixed_ = -1;
  sorted_ = true;
}

}  // namespace velk::engine::command
