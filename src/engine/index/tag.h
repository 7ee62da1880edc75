#pragma once
// An index tag held in memory: entries (key bytes, record number) in the tag's order. Keys are
// compared byte by byte (key.h makes byte order the value order); equal keys keep their record
// numbers in ascending order, so the first match of a key is its lowest record number. A descending
// tag reverses the order of keys but not the record order within equal keys.
//
// The tag does not evaluate anything: the caller computes each row's key (and decides, by the FOR
// condition, whether the row belongs in the tag at all) and tells the tag on every write of the
// table. A unique tag holds every entry it is given but shows only the first record of each key, so
// erasing that record brings the next one with the same key into view.
//
// Storage is a list of sorted chunks of fixed-width entries, so a bulk build is one sort and a
// single insert or erase moves at most one chunk's bytes. Positions are plain coordinates: any
// Insert, Erase, Update, Build or Clear invalidates them (find the entry again with Find or Seek).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/index/key.h"

namespace velk::engine::index {

struct TagDef {
  std::string name;            // at most 10 bytes to be written to a compound index file
  std::string expression;      // key expression text, kept as given
  std::string for_expression;  // FOR condition text; empty when the tag has none
  bool descending = false;
  bool unique = false;
  KeySpec key;
};

// Entries gathered for a bulk build, in any order.
class TagBuilder {
 public:
  explicit TagBuilder(int key_length) : key_length_(static_cast<size_t>(key_length)) {}
  void Reserve(size_t n);
  // REQUIRES: key.size() == key_length.
  void Add(std::string_view key, uint32_t recno);
  // Makes room for `n` entries in all (zero keys, record 0) for a caller that fills them in place,
  // from several threads at once when each fills entries of its own.
  void Resize(size_t n);
  char* key_data(size_t i) { return keys_.data() + i * key_length_; }
  void set_recno(size_t i, uint32_t recno) { recnos_[i] = recno; }

  size_t size() const { return recnos_.size(); }
  int key_length() const { return static_cast<int>(key_length_); }
  std::string_view key(size_t i) const { return {keys_.data() + i * key_length_, key_length_}; }
  uint32_t recno(size_t i) const { return recnos_[i]; }

 private:
  friend class Tag;
  size_t key_length_;
  std::string keys_;
  std::vector<uint32_t> recnos_;
};

class Tag {
 public:
  struct Position {
    size_t chunk = 0;
    size_t offset = 0;
    friend bool operator==(const Position&, const Position&) = default;
  };

  // REQUIRES: def.key.length in 1..kMaxKeyLength.
  explicit Tag(TagDef def);

  const TagDef& def() const { return def_; }
  // Entries held, every duplicate counted (also in a unique tag).
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // Replaces the content with `entries`. An entry given twice (same key and record) is kept once.
  // REQUIRES: entries.key_length() == def().key.length.
  void Build(TagBuilder entries);
  void Clear();

  // Every key argument below is exactly def().key.length bytes (EncodeKey) unless it says prefix.
  // False when the entry was already there.
  bool Insert(std::string_view key, uint32_t recno);
  // False when the entry was not there.
  bool Erase(std::string_view key, uint32_t recno);
  // Moves record `recno` from `old_key` to `new_key` (the key its row has after a write).
  void Update(std::string_view old_key, std::string_view new_key, uint32_t recno);

  // Positions in the tag's order. End() is past the last entry and before the first.
  Position End() const { return {chunks_.size(), 0}; }
  Position First() const;
  Position Last() const;
  Position Next(Position p) const;  // End() after the last
  Position Prev(Position p) const;  // Last() from End(), End() before the first
  bool AtEnd(Position p) const { return p.chunk >= chunks_.size(); }

  // First entry in the tag's order whose key is at or after `key` (for a descending tag: at or
  // below it); End() when none. The key was found when KeyEquals(result, key).
  Position Seek(std::string_view key) const;
  // The same, looking first at and just after `from` (a position taken under the current
  // version(), such as an earlier Seek's result): a relation walking its child in the child's
  // order finds each key a few entries on, without a search. Any `from` gives Seek's answer.
  Position SeekFrom(std::string_view key, Position from) const;
  // Changes with every change of the entries, and differs between any two tags: a position stays
  // good while the version it was taken under holds.
  uint64_t version() const { return version_; }
  // First entry whose key begins with `prefix` or, when none does, where such a key would stand.
  Position SeekPrefix(std::string_view prefix) const;
  // The entry (key, recno) itself, End() when it is not there.
  Position Find(std::string_view key, uint32_t recno) const;

  // REQUIRES: !AtEnd(p).
  std::string Key(Position p) const;
  uint32_t Recno(Position p) const;
  bool KeyEquals(Position p, std::string_view key) const;
  bool KeyStartsWith(Position p, std::string_view prefix) const;

  // Every entry the tag shows (one a key for a unique tag) in ascending key order whatever the
  // tag's direction, record numbers ascending within a key: the order a compound index file
  // stores them in.
  void ForEachAscending(const std::function<void(std::string_view key, uint32_t recno)>& fn) const;

 private:
  const char* At(Position p) const { return chunks_[p.chunk].data() + p.offset * width_; }
  size_t ChunkCount(size_t c) const { return chunks_[c].size() / width_; }
  // The stored form of a key: inverted for a descending tag so that storage order is tag order.
  void Stored(std::string_view key, char* out) const;
  // First entry whose first `n` bytes compare >= `t` (or > `t` when `upper`).
  Position Bound(const char* t, size_t n, bool upper) const;
  Position RawNext(Position p) const;
  Position RawPrev(Position p) const;
  Position GroupStart(Position p) const;

  TagDef def_;
  size_t key_length_;
  size_t width_;  // key plus the record number, big-endian
  std::vector<std::string> chunks_;
  size_t size_ = 0;
  uint64_t version_;
  void Touch();
};

}  // namespace velk::engine::index
