#pragma once
// The hash table of a joined table (and of GROUP BY): key bytes to a chain of row numbers, kept
// compact because it holds one entry per distinct key of a table of survey size. Keys live
// end to end in one buffer, entries numbered in the order their keys first came; the table of
// slots is open addressing over entry numbers, each slot holding its entry's hash so that a probe
// past a slot of another key costs one load. While the keys come in ascending order (as the keys of
// a survey table stored in its unit's order do), there are no slots at all: a lookup takes the
// entry after the last one found, or else searches the keys, which lie sorted. The first key out
// of order makes the slots.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velk::engine::command {

inline constexpr uint32_t kNoRow = UINT32_MAX;
inline constexpr uint32_t kNoEntry = UINT32_MAX;

struct Chain {
  uint32_t head = kNoRow;
  uint32_t tail = kNoRow;
};

class KeyIndex {
 public:
  void Reserve(size_t keys);
  // The chain of `key`, a new empty one (head kNoRow) when the key is new.
  Chain& Insert(std::string_view key);
  // The chain of `key`, or nullptr.
  const Chain* Find(std::string_view key) const;
  // The same, trying first the entries at and after `hint` (the entry an earlier lookup found, or
  // kNoEntry): tables stored in the order of the table that drives the join find their next key
  // there without hashing. Sets `hint` to the entry found (while the keys lie sorted, on a miss
  // to the last key before `key`).
  const Chain* Find(std::string_view key, uint32_t& hint) const;
  size_t size() const { return chains_.size(); }
  // Takes the entries of `part`, whose chains hold row numbers from 0, as Insert of each of its
  // keys in turn with the chains' rows moved on by `row_offset` would have made them, when that
  // is a plain append: both indexes without slots (keys sorted), keys of one length, and the
  // first key of `part` greater than the last one here. False (nothing changed) otherwise.
  bool AppendSorted(const KeyIndex& part, uint32_t row_offset);
  // The key of entry `entry` and its chain, in the order the entries came.
  std::string_view KeyOf(uint32_t entry) const { return KeyAt(entry); }
  const Chain& ChainOf(uint32_t entry) const { return chains_[entry]; }
  void Clear();

 private:
  static uint32_t Hash(std::string_view key);
  static size_t SlotsFor(size_t keys);
  std::string_view KeyAt(uint32_t entry) const;
  void Rehash(size_t slots);
  void Insert(std::string_view key, uint32_t& entry, bool& added);

  struct Slot {
    uint32_t entry = 0;  // entry + 1; 0 is empty
    uint32_t hash = 0;   // of the entry's key: most probes end on a hash that differs
  };
  uint32_t FindEntry(std::string_view key) const;
  // Sorted entries only: the first entry of [lo, hi) whose key is not less than `key` (hi when
  // none is).
  uint32_t LowerBound(uint32_t lo, uint32_t hi, std::string_view key) const;
  // Makes the slots of every entry from their keys.
  void BuildSlots(size_t slots);

  bool sorted_ = true;  // every key so far is greater than the one before; no slots

  std::vector<Slot> slots_;  // size: a power of two
  // Keys end to end; while every key has one length (fixed_ >= 0) entry e's key stands at
  // e * fixed_, else offsets_ holds where each begins (and, last, the end).
  int fixed_ = -1;
  std::vector<uint32_t> offsets_;
  std::string bytes_;
  std::vector<Chain> chains_;
};

}  // namespace velk::engine::command
