#pragma once
// The hash table of a joined table (and of GROUP BY): key bytes to a chain of row numbers, kept
// compact because it holds one entry per distinct key of a table of survey size. Keys live
// end to end in one buffer; the table of slots is open addressing over entry numbers.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velk::engine::command {

inline constexpr uint32_t kNoRow = UINT32_MAX;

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
  size_t size() const { return chains_.size(); }
  void Clear();

 private:
  static uint32_t Hash(std::string_view key);
  std::string_view KeyAt(uint32_t entry) const {
    return std::string_view(bytes_).substr(offsets_[entry], offsets_[entry + 1] - offsets_[entry]);
  }
  void Grow();

  std::vector<uint32_t> slots_;  // entry + 1; 0 is empty. Size: a power of two.
  std::vector<uint32_t> hashes_;
  std::vector<uint32_t> offsets_{0};
  std::string bytes_;
  std::vector<Chain> chains_;
};

}  // namespace velk::engine::command
