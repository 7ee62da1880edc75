// The work area's walks that read and write records as bytes give what the same walks through
// values give: the records, the tags, the pointer and the errors.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "engine/error.h"
#include "engine/session/session.h"
#include "testing/temp_dir.h"

namespace velk::engine {
namespace {

int ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.code();
  }
  return 0;
}

std::vector<std::string> Records(dbf::Table& t) {
  std::vector<std::string> out;
  for (uint32_t r = 1; r <= t.RecordCount(); ++r) out.emplace_back(t.Record(r));
  return out;
}

// The record numbers of a walk in the work area's order.
std::vector<uint32_t> Walk(WorkArea& a) {
  std::vector<uint32_t> out;
  for (a.GoTop(); !a.Eof(); a.Skip()) out.push_back(a.Recno());
  return out;
}

class WorkAreaFast : public ::testing::Test {
 protected:
  void SetUp() override { s.set_default_dir(dir.path()); }

  // Fields k C(3), n N(5,1) NULL, m N(3), c C(4) NULL, d D NULL, l L NULL, i I NULL, mm M NULL;
  // rows with nulls, number fields whose bytes read as null, and a deleted row.
  WorkArea& Nulls(const std::string& name) {
    const std::vector<dbf::FieldSpec> specs{
        {.name = "k", .width = 3},
        {.name = "n", .type = 'N', .width = 5, .decimals = 1, .nullable = true},
        {.name = "m", .type = 'N', .width = 3},
        {.name = "c", .width = 4, .nullable = true},
        {.name = "d", .type = 'D', .nullable = true},
        {.name = "l", .type = 'L', .nullable = true},
        {.name = "i", .type = 'I', .nullable = true},
        {.name = "mm", .type = 'M', .nullable = true}};
    auto t = dbf::Table::Create(dir.path() / (name + ".dbf"), specs);
    const Value null;
    const Value rows[][8] = {
        {Value::Text("r1"), Value::Num(*Number::Parse("1.5")), Value::Int(7), Value::Text("ab"),
         Value::Day(Date{2451545}), Value::Logical(true), Value::Int(3), Value::Text("memo")},
        {Value::Text("r2"), null, Value::Int(8), null, Value::Day(Date{2451546}),
         Value::Logical(false), Value::Int(4), null},
        {Value::Text("r3"), Value::Int(2), Value::Int(9), Value::Text("cd"), null, null, null,
         null},
        {Value::Text("r4"), null, Value::Int(1), null, null, null, null, null},
        {Value::Text("r5"), Value::Int(4), Value::Int(2), Value::Text("ef"),
         Value::Day(Date{2451547}), Value::Logical(true), Value::Int(5), null},
        {Value::Text("r6"), null, Value::Int(3), Value::Text("ab"), null, Value::Logical(false),
         Value::Int(6), null}};
    for (const auto& row : rows) t->Append(std::span<const Value>(row, 8));
    // Bytes that read as null without the flag: asterisks in m of r3, garbage in n of r5.
    t->SetDeleted(4, true);
    t.reset();
    {
      std::fstream f(dir.path() / (name + ".dbf"), std::ios::in | std::ios::out | std::ios::binary);
      auto at = [&](uint32_t recno, const char* field, const char* bytes) {
        auto probe = dbf::Table::Open(dir.path() / (name + ".dbf"), dbf::OpenMode::kReadOnly);
        const int i = probe->FieldIndex(field);
        const dbf::Field& fd = probe->fields()[static_cast<size_t>(i)];
        const uint64_t off = probe->header_length() + uint64_t{recno - 1} * probe->record_length() +
                             static_cast<uint64_t>(fd.offset);
        probe.reset();
        f.seekp(static_cast<std::streamoff>(off));
        f.write(bytes, static_cast<std::streamsize>(std::strlen(bytes)));
      };
      at(3, "m", "***");
      at(5, "n", "ab.cd");
    }
    return s.UseFile(dir.path() / (name + ".dbf"),
                     {.mode = dbf::OpenMode::kExclusive, .alias = name, .select = false});
  }

  test::TempDir dir;
  Session s;
};

// What FillNulls does, as a walk through values.
void FillNullsByValues(WorkArea& a, std::span<const std::pair<int, Value>> codes) {
  std::vector<std::pair<int, Value>> nulls;
  for (a.GoTop(); !a.Eof(); a.Skip()) {
    nulls.clear();
    for (const auto& [field, code] : codes) {
      if (a.ReadsNull(field)) nulls.emplace_back(field, code);
    }
    if (!nulls.empty()) a.Replace(nulls);
  }
}

TEST_F(WorkAreaFast, FillNullsGivesWhatTheWalkThroughValuesGives) {
  struct Setup {
    const char* name;
    std::function<void(WorkArea&)> apply;
  };
  const std::vector<Setup> setups{
      {"record order", [](WorkArea&) {}},
      {"deleted hidden", [](WorkArea& a) { a.SetHideDeleted(true); }},
      {"a tag, no order",
       [](WorkArea& a) {
         a.IndexOn("c", "c");
         a.IndexOn("n", "n", false, {}, false);
         a.SetOrder("");
       }},
      {"an order", [](WorkArea& a) { a.IndexOn("c", "c"); }},
      {"a filter", [](WorkArea& a) { a.SetFilter("k <> 'r3'"); }},
  };
  const Value nine = Value::Num(*Number::Parse("99.9"));
  // Field numbers: n 1, m 2, c 3, d 4, l 5, i 6, mm 7.
  using Codes = std::vector<std::pair<int, Value>>;
  const Codes base{{1, nine},
                   {2, Value::Int(999)},
                   {3, Value::Text("9999")},
                   {4, Value::Day(Date{2415021})},
                   {5, Value::Logical(false)},
                   {6, Value::Int(-1)}};
  auto with = [&](std::pair<int, Value> extra) {
    Codes c = base;
    c.push_back(std::move(extra));
    return c;
  };
  const std::vector<std::pair<const char*, Codes>> code_sets{
      {"fixed fields", base},
      {"a memo", with({7, Value::Text("none")})},
      {"a null code", with({3, Value()})},
      {"a code too wide", with({1, Value::Int(12345)})},
      {"a code of another type", with({3, Value::Int(1)})},
      {"no codes", {}},
  };
  int n = 0;
  for (const Setup& setup : setups) {
    for (const auto& [what, codes] : code_sets) {
      SCOPED_TRACE(std::string(setup.name) + ", " + what);
      const std::string fast_name = "f" + std::to_string(n), slow_name = "s" + std::to_string(n);
      ++n;
      WorkArea& fast = Nulls(fast_name);
      WorkArea& slow = Nulls(slow_name);
      setup.apply(fast);
      setup.apply(slow);
      fast.Go(2);
      slow.Go(2);
      const int fast_error = ErrorOf([&] { fast.FillNulls(codes); });
      const int slow_error = ErrorOf([&] { FillNullsByValues(slow, codes); });
      EXPECT_EQ(fast_error, slow_error);
      EXPECT_EQ(Records(fast.table()), Records(slow.table()));
      if (fast_error == 0) {
        EXPECT_EQ(fast.Recno(), slow.Recno());
        EXPECT_EQ(fast.Eof(), slow.Eof());
        EXPECT_EQ(fast.Bof(), slow.Bof());
      }
      for (const std::string& tag : fast.Tags()) {
        fast.SetOrder(tag);
        slow.SetOrder(tag);
        fast.SetFilter("");
        slow.SetFilter("");
        EXPECT_EQ(Walk(fast), Walk(slow)) << tag;
      }
      s.Close(fast_name);
      s.Close(slow_name);
    }
  }
  // The codes went where the nulls were: n of r2 and r5 (garbage), m of r3 (asterisks).
  WorkArea& a = Nulls("check");
  a.FillNulls(base);
  a.Go(2);
  EXPECT_EQ(a.Get("n").Debug(), "99.9");
  EXPECT_EQ(a.Get("c").Debug(), "'9999'");
  a.Go(3);
  EXPECT_EQ(a.Get("m").Debug(), "999");
  EXPECT_EQ(a.Get("i").Debug(), "-1");
  a.Go(5);
  EXPECT_EQ(a.Get("n").Debug(), "99.9");
  a.Go(1);
  EXPECT_EQ(a.Get("n").Debug(), "1.5");
}

// A relation whose key is a character field of the parent seeks the field's bytes; one whose key
// is any other expression seeks its value. The child lands on the same record either way, for
// keys with trailing and leading blanks, keys longer and shorter than the child's, nulls, and a
// child with a filter, hidden deleted records or an order of another type.
TEST_F(WorkAreaFast, ARelationOnAFieldSeeksWhatItsValueSeeks) {
  auto make = [&](const std::string& name, const std::vector<dbf::FieldSpec>& specs,
                  const std::vector<std::vector<Value>>& rows) -> WorkArea& {
    auto t = dbf::Table::Create(dir.path() / (name + ".dbf"), specs);
    for (const auto& row : rows) t->Append(row);
    t.reset();
    return s.UseFile(dir.path() / (name + ".dbf"),
                     {.mode = dbf::OpenMode::kExclusive, .alias = name, .select = false});
  };
  const std::vector<dbf::FieldSpec> parent_specs{{.name = "k", .width = 4, .nullable = true}};
  std::vector<std::vector<Value>> parent_rows;
  for (const char* k : {"ab  ", "abcd", "    ", "", "zz", " ab", "cd", "ab"}) {
    parent_rows.push_back({*k == '\0' ? Value() : Value::Text(k)});
  }
  const std::vector<dbf::FieldSpec> child_specs{{.name = "ck", .width = 2},
                                                {.name = "cw", .width = 6},
                                                {.name = "cn", .type = 'N', .width = 3}};
  std::vector<std::vector<Value>> child_rows;
  int n = 0;
  for (const char* k : {"cd", "ab", "zz", "ab", "  ", " a"}) {
    child_rows.push_back({Value::Text(k), Value::Text(k), Value::Int(++n)});
  }
  struct Setup {
    const char* name;
    std::function<void(WorkArea&)> apply;
  };
  const std::vector<Setup> setups{
      {"a short key", [](WorkArea& c) { c.IndexOn("ck", "ck"); }},
      {"a long key", [](WorkArea& c) { c.IndexOn("cw", "cw"); }},
      {"an expression's key", [](WorkArea& c) { c.IndexOn("UPPER(ck)", "up"); }},
      {"a filter",
       [](WorkArea& c) {
         c.IndexOn("ck", "ck");
         c.SetFilter("cn <> 2");
       }},
      {"deleted hidden",
       [](WorkArea& c) {
         c.table().SetDeleted(2, true);
         c.IndexOn("ck", "ck");
         c.SetHideDeleted(true);
       }},
      {"a number order", [](WorkArea& c) { c.IndexOn("cn", "cn"); }},
      {"no order", [](WorkArea&) {}},
  };
  int k = 0;
  for (const Setup& setup : setups) {
    SCOPED_TRACE(setup.name);
    const std::string id = std::to_string(k++);
    WorkArea& child = make("c" + id, child_specs, child_rows);
    setup.apply(child);
    WorkArea& by_field = make("pf" + id, parent_specs, parent_rows);
    WorkArea& by_value = make("pv" + id, parent_specs, parent_rows);
    const int field_error = ErrorOf([&] { by_field.SetRelation("k", child); });
    const int value_error = ErrorOf([&] { by_value.SetRelation("k + ''", child); });
    EXPECT_EQ(field_error, value_error);
    if (field_error != 0) continue;
    struct Landed {
      uint32_t recno;
      bool eof, found;
      bool operator==(const Landed&) const = default;
    };
    auto landed = [&] { return Landed{child.Recno(), child.Eof(), child.Found()}; };
    std::vector<Landed> got[2];
    for (uint32_t r = 1; r <= parent_rows.size(); ++r) {
      by_field.Go(r);
      got[0].push_back(landed());
      by_value.Go(r);
      got[1].push_back(landed());
    }
    by_field.GoBottom();
    by_field.Skip();
    got[0].push_back(landed());
    by_value.GoBottom();
    by_value.Skip();
    got[1].push_back(landed());
    EXPECT_EQ(got[0], got[1]);
  }
}

// A tag on a character field alone takes the field's bytes as its keys; one on any other
// expression of the same value evaluates it. Both order the records alike, nulls, blanks and
// duplicates among them, whether the records stand in key order or not.
TEST_F(WorkAreaFast, ATagOnAFieldOrdersAsItsValueOrders) {
  for (bool in_order : {true, false}) {
    SCOPED_TRACE(in_order ? "records in key order" : "records in any order");
    const std::string name = in_order ? "sorted" : "mixed";
    auto t = dbf::Table::Create(
        dir.path() / (name + ".dbf"),
        std::vector<dbf::FieldSpec>{{.name = "k", .width = 4, .nullable = true}});
    std::vector<std::string> keys;
    for (int r = 0; r < 2500; ++r) keys.push_back(std::to_string(r * 13 % 700));
    if (in_order) std::sort(keys.begin(), keys.end());
    for (size_t r = 0; r < keys.size(); ++r) {
      const Value v = r % 97 == 5 ? Value() : Value::Text(r % 89 == 3 ? "" : keys[r]);
      t->Append(std::span<const Value>(&v, 1));
    }
    t.reset();
    WorkArea& a = s.UseFile(dir.path() / (name + ".dbf"),
                            {.mode = dbf::OpenMode::kExclusive, .alias = name, .select = false});
    a.IndexOn("k + ''", "byvalue");
    const std::vector<uint32_t> by_value = Walk(a);
    a.IndexOn("k", "byfield");
    EXPECT_EQ(Walk(a), by_value);
    for (const char* k : {"13", "699", "7", "none"}) {
      a.SetOrder("byfield");
      const bool found = a.Seek(Value::Text(k));
      const uint32_t at = a.Recno();
      a.SetOrder("byvalue");
      EXPECT_EQ(a.Seek(Value::Text(k)), found) << k;
      EXPECT_EQ(a.Recno(), at) << k;
    }
  }
}

}  // namespace
}  // namespace velk::engine
