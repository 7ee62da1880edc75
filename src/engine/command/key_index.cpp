#include "engine/command/key_index.h"

#include <functional>

namespace velk::engine::command {

uint32_t KeyIndex::Hash(std::string_view key) {
  const size_t h = std::hash<std::string_view>{}(key);
  return static_cast<uint32_t>(h ^ (h >> 32));
}

void KeyIndex::Reserve(size_t keys) {
  hashes_.reserve(keys);
  offsets_.reserve(keys + 1);
  chains_.reserve(keys);
  size_t want = 16;
  while (want < keys * 2) want *= 2;
  if (want > slots_.size()) {
    slots_.assign(want, 0);
    for (uint32_t e = 0; e < chains_.size(); ++e) {
      size_t i = hashes_[e] & (slots_.size() - 1);
      while (slots_[i] != 0) i = (i + 1) & (slots_.size() - 1);
      slots_[i] = e + 1;
    }
  }
}

void KeyIndex::Grow() { Reserve(slots_.empty() ? 8 : slots_.size()); }

Chain& KeyIndex::Insert(std::string_view key) {
  if ((chains_.size() + 1) * 2 > slots_.size()) Grow();
  const uint32_t h = Hash(key);
  const size_t mask = slots_.size() - 1;
  size_t i = h & mask;
  while (slots_[i] != 0) {
    const uint32_t e = slots_[i] - 1;
    if (hashes_[e] == h && KeyAt(e) == key) return chains_[e];
    i = (i + 1) & mask;
  }
  const uint32_t e = static_cast<uint32_t>(chains_.size());
  slots_[i] = e + 1;
  hashes_.push_back(h);
  bytes_.append(key);
  offsets_.push_back(static_cast<uint32_t>(bytes_.size()));
  chains_.push_back({});
  return chains_.back();
}

const Chain* KeyIndex::Find(std::string_view key) const {
  if (slots_.empty()) return nullptr;
  const uint32_t h = Hash(key);
  const size_t mask = slots_.size() - 1;
  for (size_t i = h & mask; slots_[i] != 0; i = (i + 1) & mask) {
    const uint32_t e = slots_[i] - 1;
    if (hashes_[e] == h && KeyAt(e) == key) return &chains_[e];
  }
  return nullptr;
}

void KeyIndex::Clear() {
  std::vector<uint32_t>().swap(slots_);
  std::vector<uint32_t>().swap(hashes_);
  offsets_.assign(1, 0);
  offsets_.shrink_to_fit();
  std::string().swap(bytes_);
  std::vector<Chain>().swap(chains_);
}

}  // namespace velk::engine::command
