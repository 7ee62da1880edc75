/*
 * Numbers distinct values from 0, as indexes into three parallel vectors. Find probes a slot table
 * for short values and a map for longer ones. On a miss, either path stores values_.size() as the
 * new number before Fresh appends to the vectors.
 */
#include "output/value_counts.h"

#include <bit>

namespace velk::output {
namespace {

// Multiplicative hashing: the top bits of the product depend on every byte of the value.
size_t SlotOf(uint64_t bytes, size_t size, size_t slots) {
  const uint64_t h = (bytes + size) * 0x9E3779B97F4A7C15ull;
  // The slot count must be a power of two: 64 slots shift by 58, leaving 0 to 63.
  return static_cast<size_t>(h >> (64 - std::countr_zero(slots)));
}

}  // namespace

size_t ValueCounts::Fresh(std::string_view value) {
  values_.emplace_back(value);
  tallies_.emplace_back();
  numbers_.emplace_back();
  return values_.size() - 1;
}

size_t ValueCounts::Find(std::string_view value, bool& fresh) {
  fresh = false;
  if (value.size() > 8) {
    auto [it, made] = long_.try_emplace(std::string(value), static_cast<uint32_t>(values_.size()));
    if (!made) return it->second;
    fresh = true;
    return Fresh(value);
  }
  // Byte by byte: a copy of a variable length into a word stalls the load that follows it.
  uint64_t bytes = 0;
  for (size_t i = 0; i < value.size(); ++i) {
    bytes |= static_cast<uint64_t>(static_cast<unsigned char>(value[i])) << (8 * i);
  }
  const uint32_t size = static_cast<uint32_t>(value.size());
  if (slots_.empty()) slots_.resize(64);
  const size_t mask = slots_.size() - 1;
  for (size_t s = SlotOf(bytes, size, slots_.size());; s = (s + 1) & mask) {
    Slot& slot = slots_[s];
    if (slot.entry == 0) {
      slot = {bytes, size, static_cast<uint32_t>(values_.size()) + 1};
      fresh = true;
      const size_t made = Fresh(value);
      // The 33rd short value doubles 64 slots, so an empty slot remains to end every probe; `slot`
      // dangles afterwards.
      if (2 * ++short_entries_ > slots_.size()) Grow();
      return made;
    }
    // The size tells "a" from "a\0", whose words are equal.
    if (slot.bytes == bytes && slot.size == size) return slot.entry - 1;
  }
}

void ValueCounts::Grow() {
  std::vector<Slot> slots(slots_.size() * 2);
  const size_t mask = slots.size() - 1;
  for (const Slot& old : slots_) {
    if (old.entry == 0) continue;
    // Stored values are distinct, so rehashing only seeks a free slot.
    size_t s = SlotOf(old.bytes, old.size, slots.size());
    while (slots[s].entry != 0) s = (s + 1) & mask;
    slots[s] = old;
  }
  slots_ = std::move(slots);
}

// Numbering restarts at 0; the next short value allocates 64 slots again.
void ValueCounts::Clear() {
  values_.clear();
  tallies_.clear();
  numbers_.clear();
  short_entries_ = 0;
  slots_.clear();
  long_.clear();
}

}  // namespace velk::output
