/*
 * Checks index tags against plain models: vectors and sets of (key, record) pairs, whose own
 * sorting gives the expected order. Most tests build a tag from a list through TagBuilder, then
 * read it whole with a walk from each end and compare the result with the model. Others probe it
 * with seeks, or apply the same writes to tag and model before comparing. Keys must be exactly as
 * long as the tag's key length, so short literals are padded with blanks on the way in, and
 * expected keys carry the blanks too.
 */
#include "engine/index/tag.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <utility>

namespace velk::engine::index {
namespace {

using Entry = std::pair<std::string, uint32_t>;

TagDef CharDef(int len, bool descending = false, bool unique = false) {
  TagDef d;
  d.name = "t";
  d.expression = "f";
  d.key = MakeKeySpec(KeyType::kCharacter, len);
  d.descending = descending;
  d.unique = unique;
  return d;
}

// Pads with blanks to the tag's key length, so K("b", 3) is "b" and two blanks. A longer string
// would be cut to `len`.
std::string K(std::string s, int len) {
  s.resize(static_cast<size_t>(len), ' ');
  return s;
}

// Entries reach the builder in the order given, so a caller chooses whether Build sees them
// sorted, shuffled or repeated.
Tag Make(const TagDef& def, const std::vector<Entry>& entries) {
  TagBuilder b(def.key.length);
  for (const auto& [k, r] : entries) b.Add(K(k, def.key.length), r);
  Tag t(def);
  t.Build(std::move(b));
  return t;
}

std::vector<Entry> Forward(const Tag& t) {
  std::vector<Entry> out;
  for (auto p = t.First(); !t.AtEnd(p); p = t.Next(p)) out.emplace_back(t.Key(p), t.Recno(p));
  return out;
}

// Prev gives End() before the first entry, which ends the loop. The result is turned round so that
// it can be compared directly with Forward.
std::vector<Entry> Backward(const Tag& t) {
  std::vector<Entry> out;
  for (auto p = t.Last(); !t.AtEnd(p); p = t.Prev(p)) out.emplace_back(t.Key(p), t.Recno(p));
  return {out.rbegin(), out.rend()};
}

TEST(IndexTagTest, BuildOrdersKeysThenRecords) {
  // Six entries go in and five stay, as ("b", 2) is given twice. "B" comes before "a" because
  // bytes are compared: 0x42 is below 0x61.
  const Tag t = Make(CharDef(3), {{"b", 7}, {"a", 9}, {"b", 2}, {"B", 5}, {"a", 1}, {"b", 2}});
  const std::vector<Entry> want = {{"B  ", 5}, {"a  ", 1}, {"a  ", 9}, {"b  ", 2}, {"b  ", 7}};
  EXPECT_EQ(Forward(t), want);
  EXPECT_EQ(Backward(t), want);
  EXPECT_EQ(t.size(), 5u);
}

// Entries that come in the tag's order (records of a table in key order) build the tag any other
// order of them builds, over several chunks, unique or not, and with one entry given twice; the
// tag then takes writes as any other.
TEST(IndexTagTest, EntriesGivenInOrderBuildWhatAnyOrderBuilds) {
  for (const auto& [unique, len] :
       std::vector<std::pair<bool, int>>{{false, 4}, {true, 4}, {false, 8}, {true, 13}}) {
    SCOPED_TRACE((unique ? "unique, " : "not unique, ") + std::to_string(len));
    const TagDef def = CharDef(len, false, unique);
    // Keys that differ in their first bytes and in their last.
    auto key = [&](uint32_t v) {
      // The head is v % 30 at the left and the tail v / 30 flush right. With len 4, v = 31 gives
      // "1  1" and v = 899 gives "2929". Each part has at most two digits, so the 900 values stay
      // distinct even at the shortest length used.
      std::string k = std::to_string(v % 30) + std::string(static_cast<size_t>(len), ' ');
      const std::string tail = std::to_string(v / 30);
      k.replace(static_cast<size_t>(len) - tail.size(), tail.size(), tail);
      return k.substr(0, static_cast<size_t>(len));
    };
    std::vector<Entry> sorted;
    // 7 and 900 have no common factor, so the 3000 records spread over all 900 keys, three or four
    // to a key: records 1, 901, 1801 and 2701 share key(7). The unique tags thus have hidden
    // entries in every key.
    for (uint32_t r = 1; r <= 3000; ++r) sorted.emplace_back(key(r * 7 % 900), r);
    std::sort(sorted.begin(), sorted.end());
    std::vector<Entry> shuffled = sorted;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(3));
    std::vector<Entry> twice = sorted;
    // The copy goes right beside its original, so the list is still in order and only the repeat
    // sets it apart.
    twice.insert(twice.begin() + 1500, sorted[1500]);
    Tag in_order = Make(def, sorted);
    Tag any_order = Make(def, shuffled);
    Tag with_twice = Make(def, twice);
    EXPECT_EQ(Forward(in_order), Forward(any_order));
    EXPECT_EQ(Backward(in_order), Backward(any_order));
    EXPECT_EQ(Forward(with_twice), Forward(any_order));
    // Holds for the unique tags as well: size() counts the entries they hide.
    EXPECT_EQ(in_order.size(), 3000u);
    std::mt19937 rng(5);
    for (uint32_t i = 0; i < 3000; ++i) {
      const std::string k = key(static_cast<uint32_t>(rng() % 900));
      // Records from 5000 up are new to the tag, so the insert must succeed even in a unique tag
      // that already has the key.
      EXPECT_TRUE(in_order.Insert(k, 5000 + i));
      any_order.Insert(k, 5000 + i);
      if (i % 3 == 0) {
        const Entry& e = sorted[rng() % sorted.size()];
        // The same entry can be drawn twice, and the second erase then finds nothing. So the two
        // results are compared with each other, not with true.
        EXPECT_EQ(in_order.Erase(e.first, e.second), any_order.Erase(e.first, e.second));
      }
    }
    EXPECT_EQ(Forward(in_order), Forward(any_order));
    EXPECT_EQ(Backward(in_order), Backward(any_order));
    std::vector<Entry> ascending;
    in_order.ForEachAscending(
        [&](std::string_view k, uint32_t r) { ascending.emplace_back(k, r); });
    EXPECT_EQ(ascending, Forward(any_order));
    // Seeks land where a walk says the key begins.
    for (uint32_t v = 0; v < 900; v += 37) {
      const std::string k = key(v);
      const Tag::Position at = in_order.Seek(k);
      const std::vector<Entry> all = Forward(any_order);
      // Record 0 sorts before every record used here, so the bound lands on the lowest record of
      // `k`, or on the next key when `k` has been erased entirely.
      const auto want = std::lower_bound(all.begin(), all.end(), Entry{k, 0});
      if (want == all.end()) {
        EXPECT_TRUE(in_order.AtEnd(at));
      } else {
        ASSERT_FALSE(in_order.AtEnd(at));
        EXPECT_EQ(in_order.Key(at), want->first);
        EXPECT_EQ(in_order.Recno(at), want->second);
        EXPECT_EQ(in_order.KeyEquals(at, k), want->first == k);
      }
    }
  }
}

TEST(IndexTagTest, SeekFindsTheFirstRecordOfAKeyOrTheNextKey) {
  for (bool descending : {false, true}) {
    SCOPED_TRACE(descending ? "descending" : "ascending");
    const Tag t =
        Make(CharDef(3, descending), {{"b", 7}, {"a", 9}, {"b", 2}, {"d", 4}, {"b", 5}, {"a", 1}});
    auto p = t.Seek(K("b", 3));
    ASSERT_TRUE(t.KeyEquals(p, K("b", 3)));
    EXPECT_EQ(t.Recno(p), 2u);
    EXPECT_EQ(t.Recno(t.Next(p)), 5u);

    p = t.Seek(K("c", 3));  // not there: stops at the next key in the tag's order
    EXPECT_FALSE(t.KeyEquals(p, K("c", 3)));
    // With keys a, b and d, a seek for c goes on to d in an ascending tag. A descending one runs
    // d, b, a and stops at b, on its lowest record, 2.
    EXPECT_EQ(t.Key(p), descending ? K("b", 3) : K("d", 3));
    EXPECT_EQ(t.Recno(p), descending ? 2u : 4u);

    EXPECT_TRUE(t.AtEnd(t.Seek(K(descending ? "0" : "e", 3))));
    EXPECT_EQ(t.Key(t.First()), descending ? K("d", 3) : K("a", 3));

    const auto f = t.Find(K("b", 3), 5);
    ASSERT_FALSE(t.AtEnd(f));
    EXPECT_EQ(t.Recno(f), 5u);
    // Key b and record 9 are both in the tag, but not together: record 9 belongs to a.
    EXPECT_TRUE(t.AtEnd(t.Find(K("b", 3), 9)));
  }
}

TEST(IndexTagTest, DescendingReversesKeysNotRecords) {
  const Tag t = Make(CharDef(2, true), {{"a", 3}, {"c", 2}, {"a", 1}, {"b", 4}});
  const std::vector<Entry> want = {{"c ", 2}, {"b ", 4}, {"a ", 1}, {"a ", 3}};
  EXPECT_EQ(Forward(t), want);
  EXPECT_EQ(Backward(t), want);
  std::vector<Entry> ascending;
  t.ForEachAscending([&](std::string_view k, uint32_t r) { ascending.emplace_back(k, r); });
  EXPECT_EQ(ascending, (std::vector<Entry>{{"a ", 1}, {"a ", 3}, {"b ", 4}, {"c ", 2}}));
}

TEST(IndexTagTest, PrefixSeek) {
  for (bool descending : {false, true}) {
    SCOPED_TRACE(descending ? "descending" : "ascending");
    const Tag t = Make(CharDef(4, descending), {{"abc", 1}, {"abd", 2}, {"ab", 3}, {"b", 4}});
    auto p = t.SeekPrefix("abd");
    EXPECT_TRUE(t.KeyStartsWith(p, "abd"));
    EXPECT_EQ(t.Recno(p), 2u);
    p = t.SeekPrefix("ab");
    EXPECT_TRUE(t.KeyStartsWith(p, "ab"));
    // Three keys begin with "ab". Ascending, the blank-padded "ab" of record 3 comes first;
    // descending, "abd" of record 2 does.
    EXPECT_EQ(t.Recno(p), descending ? 2u : 3u);
    p = t.SeekPrefix("abe");
    // No key matches, yet the position is on an entry in both directions ("b" ascending, "abd"
    // descending), as KeyStartsWith needs.
    EXPECT_FALSE(t.KeyStartsWith(p, "abe"));
    // A whole-value seek for 'ab' finds only 'ab  ' itself.
    p = t.Seek(K("ab", 4));
    EXPECT_TRUE(t.KeyEquals(p, K("ab", 4)));
    EXPECT_EQ(t.Recno(p), 3u);
  }
}

TEST(IndexTagTest, UniqueShowsTheFirstRecordOfEachKey) {
  for (bool descending : {false, true}) {
    SCOPED_TRACE(descending ? "descending" : "ascending");
    Tag t = Make(CharDef(1, descending, true), {{"a", 5}, {"b", 2}, {"a", 3}, {"b", 1}, {"c", 9}});
    std::vector<Entry> want = {{"a", 3}, {"b", 1}, {"c", 9}};
    if (descending) want = {{"c", 9}, {"b", 1}, {"a", 3}};
    EXPECT_EQ(Forward(t), want);
    EXPECT_EQ(Backward(t), want);
    EXPECT_EQ(t.Recno(t.Seek("a")), 3u);
    ASSERT_TRUE(t.Erase("a", 3));
    // Record 5 was held all along behind record 3, so the erase alone brings it into view.
    EXPECT_EQ(t.Recno(t.Seek("a")), 5u);
    std::vector<Entry> ascending;
    t.ForEachAscending([&](std::string_view k, uint32_t r) { ascending.emplace_back(k, r); });
    EXPECT_EQ(ascending, (std::vector<Entry>{{"a", 5}, {"b", 1}, {"c", 9}}));
  }
}

// Single inserts, erases and updates against a sorted model, through enough entries to split and
// drop chunks.
TEST(IndexTagTest, WritesKeepTheOrder) {
  for (bool descending : {false, true}) {
    SCOPED_TRACE(descending ? "descending" : "ascending");
    std::mt19937 rng(7);
    const TagDef def = CharDef(3, descending);
    std::set<Entry> model;
    std::vector<Entry> initial;
    for (uint32_t r = 1; r <= 3000; ++r) {
      initial.emplace_back(K(std::to_string(rng() % 500), 3), r);
      model.insert(initial.back());
    }
    Tag t = Make(def, initial);
    std::vector<Entry> live(model.begin(), model.end());
    for (int i = 0; i < 12000; ++i) {
      // The first 5000 steps only insert, taking the tag from 3000 to 8000 entries; after that the
      // three kinds of write are mixed.
      const auto op = i < 5000 ? 0 : rng() % 3;  // grow past chunk splits first
      if (op == 0 || live.empty()) {
        // The record number comes from the step, so no entry repeats an earlier one and Insert
        // must return true.
        Entry e{K(std::to_string(rng() % 500), 3), 3001 + static_cast<uint32_t>(i)};
        EXPECT_TRUE(t.Insert(e.first, e.second));
        model.insert(e);
        live.push_back(e);
      } else {
        const size_t at = rng() % live.size();
        Entry e = live[at];
        if (op == 1) {
          EXPECT_TRUE(t.Erase(e.first, e.second));
          // A second erase must fail, which shows that the entry was held once and is gone.
          EXPECT_FALSE(t.Erase(e.first, e.second));
          model.erase(e);
          live[at] = live.back();
          live.pop_back();
        } else {
          Entry moved{K(std::to_string(rng() % 500), 3), e.second};
          t.Update(e.first, moved.first, e.second);
          // Erase before insert: the new key may equal the old one, and the other order would then
          // drop the entry from the model.
          model.erase(e);
          model.insert(moved);
          live[at] = moved;
        }
      }
    }
    // Within equal keys records ascend; descending tags reverse the order of keys only.
    std::vector<Entry> want(model.begin(), model.end());
    if (descending) {
      // The set is ascending by key, then record. A stable sort on the key alone reverses the keys
      // and leaves the records ascending within each.
      std::stable_sort(want.begin(), want.end(),
                       [](const Entry& a, const Entry& b) { return a.first > b.first; });
    }
    EXPECT_EQ(t.size(), model.size());
    EXPECT_EQ(Forward(t), want);
    EXPECT_EQ(Backward(t), want);
    EXPECT_FALSE(t.Insert(want.front().first, want.front().second));
    while (!t.empty()) t.Erase(t.Key(t.First()), t.Recno(t.First()));
    EXPECT_TRUE(t.AtEnd(t.First()));
    EXPECT_TRUE(t.AtEnd(t.Seek(K("1", 3))));
    // An emptied tag must still take entries.
    EXPECT_TRUE(t.Insert(K("x", 3), 1));
    EXPECT_EQ(Forward(t), (std::vector<Entry>{{K("x", 3), 1}}));
  }
}

TEST(IndexTagTest, SeekFromAnyPositionGivesSeeksAnswer) {
  struct Config {
    bool descending, unique;
  };
  for (const Config c : {Config{false, false}, Config{true, false}, Config{false, true}}) {
    SCOPED_TRACE(std::to_string(c.descending) + std::to_string(c.unique));
    // Several chunks: every third key missing, every fifth held twice.
    std::vector<Entry> entries;
    uint32_t recno = 0;
    for (int k = 0; k < 4500; ++k) {
      if (k % 3 == 1) continue;
      char key[8];
      std::snprintf(key, sizeof key, "k%04d", k);
      entries.emplace_back(key, ++recno);
      // In the unique tag this second record stays hidden, so seeks and walks have to pass over
      // it.
      if (k % 5 == 0) entries.emplace_back(key, ++recno);
    }
    const Tag t = Make(CharDef(6, c.descending, c.unique), entries);
    // Blanks and "a" sort before every key and "z" after them all, so one end or the other gives
    // End() in either direction.
    std::vector<std::string> probes = {K("", 6), K("a", 6), K("z", 6)};
    for (int k = 0; k < 4500; k += 97) {
      // Of three numbers in a row exactly one leaves remainder 1 when divided by 3, so each group
      // probes two keys that are present and one that is missing.
      for (int d : {0, 1, 2}) {
        char key[8];
        std::snprintf(key, sizeof key, "k%04d", k + d);
        probes.push_back(K(key, 6));
      }
    }
    std::vector<Tag::Position> froms = {t.End()};
    int i = 0;
    for (auto p = t.First(); !t.AtEnd(p); p = t.Next(p)) {
      if (i++ % 41 == 0) froms.push_back(p);
    }
    for (const Tag::Position& from : froms) {
      for (const std::string& k : probes) {
        // Compares coordinates, not just keys, so SeekFrom must land on the very entry Seek finds,
        // whether `from` lies before it, after it or at End().
        ASSERT_EQ(t.SeekFrom(k, from), t.Seek(k))
            << k << " from " << from.chunk << "/" << from.offset;
      }
    }
  }
}

TEST(IndexTagTest, VersionChangesWithTheEntriesAndDiffersBetweenTags) {
  Tag t = Make(CharDef(3), {{"a", 1}, {"b", 2}});
  const Tag other = Make(CharDef(3), {{"a", 1}, {"b", 2}});
  EXPECT_NE(t.version(), other.version());
  uint64_t v = t.version();
  // Remembers the version it has just seen, so each call reports only on the writes since the call
  // before.
  auto changed = [&] {
    const bool c = t.version() != v;
    v = t.version();
    return c;
  };
  EXPECT_FALSE(t.Insert(K("a", 3), 1));
  // A refused insert leaves the entries as they were, so positions taken earlier must remain good.
  EXPECT_FALSE(changed());
  EXPECT_TRUE(t.Insert(K("c", 3), 3));
  EXPECT_TRUE(changed());
  EXPECT_TRUE(t.Erase(K("a", 3), 1));
  EXPECT_TRUE(changed());
  t.Update(K("b", 3), K("d", 3), 2);
  EXPECT_TRUE(changed());
  t.Clear();
  EXPECT_TRUE(changed());
}

}  // namespace
}  // namespace velk::engine::index
