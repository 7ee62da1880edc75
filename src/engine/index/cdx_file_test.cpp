#include "engine/index/cdx_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <random>

#include "engine/error.h"
#include "testing/temp_dir.h"

namespace velk::engine::index {
namespace {

using Entry = std::pair<std::string, uint32_t>;

TagDef Def(std::string name, std::string expr, KeySpec key, bool descending = false,
           bool unique = false, std::string for_expr = "") {
  return {std::move(name), std::move(expr), std::move(for_expr), descending, unique, key};
}

Tag MakeTag(TagDef def, const std::vector<std::pair<Value, uint32_t>>& rows) {
  TagBuilder b(def.key.length);
  for (const auto& [v, r] : rows) b.Add(EncodeKey(v, def.key), r);
  Tag t(std::move(def));
  t.Build(std::move(b));
  return t;
}

std::vector<Entry> Ascending(const Tag& t) {
  std::vector<Entry> out;
  t.ForEachAscending([&](std::string_view k, uint32_t r) { out.emplace_back(k, r); });
  return out;
}

std::vector<Entry> Entries(const TagBuilder& b) {
  std::vector<Entry> out;
  for (size_t i = 0; i < b.size(); ++i) out.emplace_back(b.key(i), b.recno(i));
  return out;
}

void Write(const std::filesystem::path& p, std::initializer_list<const Tag*> tags) {
  std::vector<const Tag*> v(tags);
  WriteCdxFile(p, v);
}

std::string Slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Spit(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

uint32_t U32(const std::string& b, size_t at) {
  return uint32_t{static_cast<unsigned char>(b[at])} |
         (uint32_t{static_cast<unsigned char>(b[at + 1])} << 8) |
         (uint32_t{static_cast<unsigned char>(b[at + 2])} << 16) |
         (uint32_t{static_cast<unsigned char>(b[at + 3])} << 24);
}
uint32_t U16(const std::string& b, size_t at) {
  return uint32_t{static_cast<unsigned char>(b[at])} |
         (uint32_t{static_cast<unsigned char>(b[at + 1])} << 8);
}
uint32_t U32Be(const std::string& b, size_t at) {
  return (uint32_t{static_cast<unsigned char>(b[at])} << 24) |
         (uint32_t{static_cast<unsigned char>(b[at + 1])} << 16) |
         (uint32_t{static_cast<unsigned char>(b[at + 2])} << 8) |
         uint32_t{static_cast<unsigned char>(b[at + 3])};
}
void PutU32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Reads every tag's entries, the way a caller rebuilding the tags would.
void ReadEverything(const std::filesystem::path& p) {
  const CdxReader r = CdxReader::Open(p);
  for (size_t i = 0; i < r.tags().size(); ++i) r.ReadEntries(i, ' ');
}

TEST(CdxFileTest, RoundTripKeepsDefinitionsAndEntries) {
  test::TempDir dir;
  const auto path = dir.path() / "t.cdx";
  const auto text10 = MakeKeySpec(KeyType::kCharacter, 10);
  const Tag v_name = MakeTag(Def("v_name", "v_name", text10), {{Value::Text("personid"), 3},
                                                               {Value::Text("AGE"), 1},
                                                               {Value::Text("age"), 2},
                                                               {Value::Text("personid"), 1},
                                                               {Value::Text(""), 7},
                                                               {Value(), 8},
                                                               {Value::Text("\xE9tat"), 9},
                                                               {Value::Text("personidxx"), 4}});
  const Tag nseq = MakeTag(Def("nsequence", "nsequence", MakeKeySpec(KeyType::kNumeric)),
                           {{Value::Int(12), 1},
                            {Value::Num(Number::Exact(-25, 1)), 2},
                            {Value::Int(0), 3},
                            {Value::Num(Number::Exact(1, 3)), 4},
                            {Value::Int(-1000000), 5},
                            {Value::Int(12), 6},
                            {Value(), 7}});
  const Tag dob = MakeTag(Def("dob", "dob", MakeKeySpec(KeyType::kDate)),
                          {{Value::Day(Date{JulianDay(1996, 2, 29)}), 1},
                           {Value::Day(Date{}), 2},
                           {Value::Day(Date{JulianDay(1950, 7, 1)}), 3}});
  const Tag cyeard =
      MakeTag(Def("cyeard", "cyear", MakeKeySpec(KeyType::kCharacter, 4), /*descending=*/true),
              {{Value::Text("1996"), 1}, {Value::Text("2001"), 2}, {Value::Text("1998"), 3}});
  const Tag chosen =
      MakeTag(Def("chosen", "lchosen", MakeKeySpec(KeyType::kLogical), false, false,
                  "lchosen AND NOT DELETED()"),
              {{Value::Logical(true), 2}, {Value::Logical(false), 5}, {Value::Logical(true), 1}});
  const Tag uniq = MakeTag(Def("Uniq", "UPPER(v_name)", text10, false, /*unique=*/true),
                           {{Value::Text("B"), 4}, {Value::Text("A"), 3}, {Value::Text("B"), 1}});
  Write(path, {&v_name, &nseq, &dob, &cyeard, &chosen, &uniq});

  const CdxReader r = CdxReader::Open(path);
  struct Want {
    const char* name;
    const Tag* tag;
  };
  const Want want[] = {{"CHOSEN", &chosen},  {"CYEARD", &cyeard}, {"DOB", &dob},
                       {"NSEQUENCE", &nseq}, {"UNIQ", &uniq},     {"V_NAME", &v_name}};
  ASSERT_EQ(r.tags().size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    const CdxTagInfo& t = r.tags()[i];
    const TagDef& d = want[i].tag->def();
    SCOPED_TRACE(t.name);
    EXPECT_EQ(t.name, want[i].name);
    EXPECT_EQ(t.expression, d.expression);
    EXPECT_EQ(t.for_expression, d.for_expression);
    EXPECT_EQ(t.descending, d.descending);
    EXPECT_EQ(t.unique, d.unique);
    EXPECT_EQ(t.key_length, d.key.length);
    const TagBuilder got = r.ReadEntries(i, KeyFill(d.key.type));
    EXPECT_EQ(Entries(got), Ascending(*want[i].tag));
  }
  // A unique tag's file holds one entry a key, the lowest record.
  EXPECT_EQ(Entries(r.ReadEntries(4, ' ')),
            (std::vector<Entry>{{"A         ", 3}, {"B         ", 1}}));
  // Rebuilt from the file, a descending tag iterates as the original did.
  Tag again(cyeard.def());
  again.Build(r.ReadEntries(1, ' '));
  EXPECT_EQ(again.Key(again.First()), "2001");
  EXPECT_EQ(again.Recno(again.Last()), 1u);
}

// Follows first children from a tag's root down to a leaf.
int Depth(const std::string& b, uint32_t tag_header, size_t key_length) {
  uint32_t page = U32(b, tag_header);
  int depth = 1;
  while ((U16(b, page) & 2) == 0) {
    page = U32Be(b, page + 12 + key_length + 4);
    ++depth;
  }
  return depth;
}

TEST(CdxFileTest, ManyKeysSpanInteriorLevels) {
  test::TempDir dir;
  std::mt19937 rng(11);
  std::vector<std::pair<Value, uint32_t>> texts, numbers;
  for (uint32_t r = 1; r <= 60000; ++r) {
    texts.emplace_back(Value::Text("K" + std::to_string(rng() % 40000)), r);
    numbers.emplace_back(
        Value::Num(Number::Exact(static_cast<int64_t>(rng() % 2000001) - 1000000, 2)), r);
  }
  const Tag a = MakeTag(Def("txt", "f", MakeKeySpec(KeyType::kCharacter, 12)), texts);
  const Tag n = MakeTag(Def("num", "g", MakeKeySpec(KeyType::kNumeric), true), numbers);

  // One tag alone: the directory's single leaf at 1024, the tag's header at 1536.
  const auto one = dir.path() / "one.cdx";
  Write(one, {&a});
  const std::string bytes = Slurp(one);
  EXPECT_EQ(bytes.size() % 512, 0u);
  EXPECT_EQ(U32(bytes, 1024 + 24) & 0xFFFF, 1536u);
  EXPECT_GE(Depth(bytes, 1536, 12), 3);
  EXPECT_EQ(Entries(CdxReader::Open(one).ReadEntries(0, ' ')), Ascending(a));

  // More tags than one directory page holds.
  const auto many = dir.path() / "many.cdx";
  std::vector<Tag> small;
  for (int i = 0; i < 200; ++i) {
    small.push_back(MakeTag(Def("s" + std::to_string(i), "x", MakeKeySpec(KeyType::kLogical)),
                            {{Value::Logical(i % 2 == 0), static_cast<uint32_t>(i + 1)}}));
  }
  std::vector<const Tag*> all{&n, &a};
  for (const Tag& t : small) all.push_back(&t);
  WriteCdxFile(many, all);
  const std::string mb = Slurp(many);
  EXPECT_EQ(U16(mb, U32(mb, 0)) & 2, 0u) << "the directory's root is an interior page";
  const CdxReader r = CdxReader::Open(many);
  ASSERT_EQ(r.tags().size(), 202u);
  for (size_t i = 0; i < r.tags().size(); ++i) {
    const std::string& name = r.tags()[i].name;
    if (i > 0) {
      EXPECT_LT(r.tags()[i - 1].name, name);
    }
    if (name == "TXT") {
      EXPECT_EQ(Entries(r.ReadEntries(i, ' ')), Ascending(a));
    } else if (name == "NUM") {
      EXPECT_TRUE(r.tags()[i].descending);
      EXPECT_EQ(Entries(r.ReadEntries(i, '\0')), Ascending(n));
    } else {
      const int k = std::stoi(name.substr(1));
      EXPECT_EQ(Entries(r.ReadEntries(i, '\0')),
                (std::vector<Entry>{{k % 2 == 0 ? "T" : "F", static_cast<uint32_t>(k + 1)}}));
    }
  }
}

// Leaves encoded on threads, in morsels that end anywhere within a leaf, give the bytes one thread
// gives: keys shared with the one before across a morsel's edge, trailing blanks, duplicates,
// both directions, a unique tag, and a small tag beside them that stays on one thread.
TEST(CdxFileTest, ThreadsWriteTheBytesOfOneThread) {
  test::TempDir dir;
  std::mt19937 rng(5);
  std::vector<std::pair<Value, uint32_t>> texts, numbers;
  for (uint32_t r = 1; r <= 20000; ++r) {
    std::string k = "K" + std::to_string(rng() % 5000);
    k.resize(1 + rng() % 9, '7');
    texts.emplace_back(Value::Text(k), r);
    numbers.emplace_back(Value::Num(Number::Exact(static_cast<int64_t>(rng() % 3001), 1)), r);
  }
  const Tag up = MakeTag(Def("up", "f", MakeKeySpec(KeyType::kCharacter, 12)), texts);
  const Tag down = MakeTag(Def("down", "f", MakeKeySpec(KeyType::kCharacter, 12), true), texts);
  const Tag once =
      MakeTag(Def("once", "f", MakeKeySpec(KeyType::kCharacter, 12), false, true), texts);
  const Tag num = MakeTag(Def("num", "g", MakeKeySpec(KeyType::kNumeric), true), numbers);
  const Tag small = MakeTag(Def("small", "h", MakeKeySpec(KeyType::kCharacter, 3)),
                            {{Value::Text("ab"), 2}, {Value::Text("a"), 1}});
  const std::vector<const Tag*> all{&up, &down, &once, &num, &small};
  WriteCdxFile(dir.path() / "one.cdx", all, "stamp");
  const std::string one = Slurp(dir.path() / "one.cdx");
  const CdxThreads cases[] = {{.threads = 4, .morsel = 1000}, {.threads = 3, .morsel = 777}};
  for (const CdxThreads& c : cases) {
    SCOPED_TRACE(c.morsel);
    WriteCdxFile(dir.path() / "many.cdx", all, "stamp", c);
    EXPECT_EQ(Slurp(dir.path() / "many.cdx"), one);
  }
}

// The bytes of a small file, field by field as docs/formats/cdx.md lays them out.
TEST(CdxFileTest, LayoutMatchesTheDocumentedOffsets) {
  test::TempDir dir;
  const auto path = dir.path() / "small.cdx";
  const Tag t = MakeTag(Def("name", "name", MakeKeySpec(KeyType::kCharacter, 8)),
                        {{Value::Text("ABD"), 2}, {Value::Text("B"), 3}, {Value::Text("ABC"), 1}});
  Write(path, {&t});
  const std::string b = Slurp(path);
  ASSERT_EQ(b.size(), 3072u);
  // Directory header.
  EXPECT_EQ(U32(b, 0), 1024u);
  EXPECT_EQ(U32(b, 4), 0xFFFFFFFFu);
  EXPECT_EQ(U16(b, 12), 10u);
  EXPECT_EQ(static_cast<unsigned char>(b[14]) & 0x60, 0x60);
  // Directory leaf: one key "NAME" (six trailing blanks dropped) whose record is the tag's header.
  const size_t d = 1024;
  EXPECT_EQ(U16(b, d + 0), 3u);  // root and leaf
  EXPECT_EQ(U16(b, d + 2), 1u);
  EXPECT_EQ(U32(b, d + 4), 0xFFFFFFFFu);
  EXPECT_EQ(U32(b, d + 8), 0xFFFFFFFFu);
  EXPECT_EQ(U32(b, d + 14), 0xFFFFu);
  EXPECT_EQ(static_cast<int>(b[d + 18]), 0x0F);
  EXPECT_EQ(static_cast<int>(b[d + 19]), 0x0F);
  EXPECT_EQ(static_cast<int>(b[d + 20]), 16);
  EXPECT_EQ(static_cast<int>(b[d + 21]), 4);
  EXPECT_EQ(static_cast<int>(b[d + 22]), 4);
  EXPECT_EQ(static_cast<int>(b[d + 23]), 3);
  EXPECT_EQ(U32(b, d + 24) & 0xFFFFFF, 1536u | (6u << 20));
  EXPECT_EQ(b.substr(d + 508, 4), "NAME");
  EXPECT_EQ(U16(b, d + 12), 512u - 4 - 24 - 3);
  // Tag header and expression pool.
  const size_t h = 1536;
  EXPECT_EQ(U32(b, h), 2560u);
  EXPECT_EQ(U16(b, h + 12), 8u);
  EXPECT_EQ(U16(b, h + 502), 0u);
  EXPECT_EQ(U16(b, h + 510), 5u);
  EXPECT_EQ(b.substr(h + 512, 5), std::string("name\0", 5));
  // Tag leaf: ABC (1), ABD (2) sharing two bytes with ABC, B (3).
  const size_t l = 2560;
  EXPECT_EQ(U16(b, l), 3u);
  EXPECT_EQ(U16(b, l + 2), 3u);
  EXPECT_EQ(static_cast<int>(b[l + 23]), 3);
  EXPECT_EQ(U32(b, l + 24) & 0xFFFFFF, 1u | (0u << 16) | (5u << 20));
  EXPECT_EQ(U32(b, l + 27) & 0xFFFFFF, 2u | (2u << 16) | (5u << 20));
  EXPECT_EQ(U32(b, l + 30) & 0xFFFFFF, 3u | (0u << 16) | (7u << 20));
  EXPECT_EQ(b.substr(l + 507, 5), "BDABC");
  EXPECT_EQ(U16(b, l + 12), 507u - 24 - 9);

  // A numeric key drops trailing zero bytes: 1.0 is BF F0 and six zeros.
  const Tag n = MakeTag(Def("n", "n", MakeKeySpec(KeyType::kNumeric), true), {{Value::Int(1), 1}});
  Write(path, {&n});
  const std::string nb = Slurp(path);
  EXPECT_EQ(U16(nb, h + 12), 8u);
  EXPECT_EQ(U16(nb, h + 502), 1u);
  EXPECT_EQ(nb.substr(l + 510, 2), "\xBF\xF0");
  EXPECT_EQ((U32(nb, l + 24) >> 20) & 0xF, 6u);
}

int ErrorCode(const std::filesystem::path& p, std::string* message = nullptr) {
  try {
    ReadEverything(p);
  } catch (const Error& e) {
    if (message) *message = e.what();
    return e.code();
  }
  return 0;
}

TEST(CdxFileTest, DamagedFilesRaiseNotATable) {
  test::TempDir dir;
  const auto good = dir.path() / "good.cdx";
  std::vector<std::pair<Value, uint32_t>> rows;
  for (uint32_t r = 1; r <= 3000; ++r) rows.emplace_back(Value::Text("K" + std::to_string(r)), r);
  const Tag t = MakeTag(Def("txt", "f", MakeKeySpec(KeyType::kCharacter, 12)), rows);
  Write(good, {&t});
  const std::string base = Slurp(good);
  const uint32_t root = U32(base, 1536);
  ASSERT_EQ(U16(base, root) & 2, 0u);
  uint32_t leaf = root;
  while ((U16(base, leaf) & 2) == 0) leaf = U32Be(base, leaf + 12 + 12 + 4);

  const auto tiny = dir.path() / "tiny.cdx";
  const Tag ab = MakeTag(Def("ab", "f", MakeKeySpec(KeyType::kCharacter, 1)),
                         {{Value::Text("A"), 1}, {Value::Text("B"), 2}});
  Write(tiny, {&ab});
  const std::string tiny_base = Slurp(tiny);

  struct Case {
    const char* what;
    const std::string* from;
    std::function<void(std::string&)> damage;
    const char* says;
  };
  const Case cases[] = {
      {"too short", &base, [](std::string& b) { b.resize(1000); }, "too short"},
      {"cut in half", &base, [](std::string& b) { b.resize(b.size() / 2); }, "outside the file"},
      {"not compact", &base, [](std::string& b) { b[14] = 0; }, "not a compact"},
      {"root past the end", &base,
       [](std::string& b) { PutU32(b, 1536, static_cast<uint32_t>(b.size())); },
       "outside the file"},
      {"root not on a page", &base, [root](std::string& b) { PutU32(b, 1536, root + 3); },
       "outside the file"},
      {"root is its own child", &base,
       [root](std::string& b) {
         for (int i = 0; i < 4; ++i) b[root + 28 + i] = static_cast<char>(root >> (8 * (3 - i)));
       },
       "reached twice"},
      {"two parents of one page", &base,
       [root](std::string& b) {
         for (int i = 0; i < 4; ++i) b[root + 48 + i] = b[root + 28 + i];
       },
       "reached twice"},
      {"unknown node type", &base, [leaf](std::string& b) { b[leaf] = 9; }, "unknown node type"},
      {"entry bytes zero", &base, [leaf](std::string& b) { b[leaf + 23] = 0; }, "bad bit fields"},
      {"too many keys", &base, [leaf](std::string& b) { b[leaf + 2] = static_cast<char>(200); },
       "too many keys"},
      {"counts past the key length", &base,
       [leaf](std::string& b) { b[leaf + 26] = static_cast<char>(0xFF); },
       "longer than the key length"},
      {"tag header past the end", &base,
       [](std::string& b) { b[1024 + 25] = static_cast<char>(0xFE); }, "outside the file"},
      {"keys out of order", &tiny_base,
       [](std::string& b) { std::swap(b[2560 + 511], b[2560 + 510]); }, "out of order"},
  };
  const auto bad = dir.path() / "bad.cdx";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string b = *c.from;
    c.damage(b);
    Spit(bad, b);
    std::string message;
    EXPECT_EQ(ErrorCode(bad, &message), kNotATable);
    EXPECT_EQ(message.rfind(bad.string() + ": ", 0), 0u) << message;
    EXPECT_NE(message.find(c.says), std::string::npos) << message;
  }
}

// Whatever bytes a damaged file holds, reading it either succeeds or raises Error 15.
TEST(CdxFileTest, RandomDamageNeverCrashes) {
  test::TempDir dir;
  const auto path = dir.path() / "r.cdx";
  std::vector<std::pair<Value, uint32_t>> rows;
  for (uint32_t r = 1; r <= 300; ++r)
    rows.emplace_back(Value::Text("v" + std::to_string(r % 97)), r);
  const Tag a = MakeTag(Def("a", "f", MakeKeySpec(KeyType::kCharacter, 6)), rows);
  const Tag b = MakeTag(Def("b", "g", MakeKeySpec(KeyType::kNumeric), true, false, "x > 1"),
                        {{Value::Int(3), 1}, {Value::Int(-2), 2}});
  Write(path, {&a, &b});
  const std::string base = Slurp(path);
  std::mt19937 rng(5);
  int failures = 0;
  for (int i = 0; i < 5000; ++i) {
    std::string m = base;
    if (i % 10 == 0) {
      m.resize(rng() % m.size());
    } else {
      for (int k = 0, n = 1 + static_cast<int>(rng() % 4); k < n; ++k) {
        m[rng() % m.size()] = static_cast<char>(rng());
      }
    }
    try {
      const CdxReader r = CdxReader::FromBytes(std::move(m), "r.cdx");
      for (size_t t = 0; t < r.tags().size(); ++t) r.ReadEntries(t, ' ');
    } catch (const Error& e) {
      EXPECT_EQ(e.code(), kNotATable) << e.what();
      ++failures;
    }
  }
  EXPECT_GT(failures, 0);
}

TEST(CdxFileTest, FileErrors) {
  test::TempDir dir;
  EXPECT_EQ(ErrorCode(dir.path() / "none.cdx"), kFileNotFound);

  const auto path = dir.path() / "keep.cdx";
  const Tag ok =
      MakeTag(Def("ok", "f", MakeKeySpec(KeyType::kLogical)), {{Value::Logical(true), 1}});
  Write(path, {&ok});
  const std::string before = Slurp(path);
  auto code = [&](std::initializer_list<const Tag*> tags) {
    try {
      Write(path, tags);
    } catch (const Error& e) {
      return e.code();
    }
    return 0;
  };
  const Tag long_name = MakeTag(Def("elevenchars", "f", MakeKeySpec(KeyType::kLogical)), {});
  const Tag same = MakeTag(Def("OK", "g", MakeKeySpec(KeyType::kLogical)), {});
  const Tag long_expr = MakeTag(Def("e", std::string(300, 'x'), MakeKeySpec(KeyType::kLogical),
                                    false, false, std::string(300, 'y')),
                                {});
  EXPECT_EQ(code({&long_name}), kInvalidArgument);
  EXPECT_EQ(code({&ok, &same}), kInvalidArgument);
  EXPECT_EQ(code({&long_expr}), kInvalidArgument);
  EXPECT_EQ(Slurp(path), before);

  // A replacement leaves no temporary file beside it; an empty tag set is a valid file too.
  Write(path, {});
  EXPECT_TRUE(CdxReader::Open(path).tags().empty());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}

const std::filesystem::path kSeeds = std::filesystem::path(VELK_SOURCE_DIR) / "tests/data/fuzz/cdx";

// Writes the fuzzer's seed files; run by hand with --gtest_also_run_disabled_tests after a change
// of the layout.
TEST(CdxFileTest, DISABLED_WriteFuzzSeeds) {
  std::filesystem::create_directories(kSeeds);
  const Tag one = MakeTag(Def("v_name", "v_name", MakeKeySpec(KeyType::kCharacter, 10)),
                          {{Value::Text("age"), 2}, {Value::Text("AGE"), 1}, {Value(), 3}});
  Write(kSeeds / "one.cdx", {&one});

  std::vector<std::pair<Value, uint32_t>> rows;
  for (uint32_t r = 1; r <= 700; ++r)
    rows.emplace_back(Value::Text(std::to_string(r * 7919 % 1000)), r);
  const Tag multi =
      MakeTag(Def("key", "personid + STR(jobid)", MakeKeySpec(KeyType::kCharacter, 4)), rows);
  Write(kSeeds / "levels.cdx", {&multi});

  const Tag num = MakeTag(
      Def("nsequence", "nsequence", MakeKeySpec(KeyType::kNumeric), true, false, "nsequence > 0"),
      {{Value::Num(Number::Exact(-25, 1)), 1}, {Value::Int(7), 2}, {Value::Int(7), 3}});
  const Tag day = MakeTag(Def("dob", "dob", MakeKeySpec(KeyType::kDate), false, true),
                          {{Value::Day(Date{JulianDay(1996, 2, 29)}), 1}, {Value::Day(Date{}), 2}});
  Write(kSeeds / "tags.cdx", {&num, &day});
}

TEST(CdxFileTest, FuzzSeedsRead) {
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(kSeeds)) {
    SCOPED_TRACE(e.path().string());
    EXPECT_EQ(ErrorCode(e.path()), 0);
    ++files;
  }
  EXPECT_GE(files, 3);
}

}  // namespace
}  // namespace velk::engine::index
