/*
 * Drives Table through real files in temporary directories and checks what the table returns, what
 * error number it raises and, in many tests, the bytes on disk. Tables are made with Create, or
 * built byte by byte by RawTable and WriteAll when the file must come from another program or be
 * damaged. ReadAll goes around the table, so what the table still holds in memory shows up as a
 * difference from the file; tests that compare whole files therefore close the table first. Fields
 * are numbered from 0 and records from 1. Failures are caught as numbers by ErrorOf, where 0 means
 * no error.
 */
#include "engine/dbf/table.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "engine/dbf/test_support.h"
#include "engine/error.h"
#include "engine/fs/faulty_os.h"
#include "testing/temp_dir.h"

namespace velk::engine::dbf {
namespace {

// The parse result is dereferenced unchecked, so `t` has to be a text that Number::Parse accepts.
Number Num(const char* t) { return *Number::Parse(t); }

// A text that is no date fails the test here but does not stop it; the caller goes on with
// whatever `d` then holds.
Date Day(const char* t) {
  Date d;
  EXPECT_TRUE(DateFromText(t, d));
  return d;
}

// Opens the file anew on each call, so it sees only what has been written out, not records a table
// is still gathering. A file that cannot be opened gives an empty string rather than an error.
std::string ReadAll(const fs::Path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary and closes at the end of the statement, so the bytes can be read by a
// Table::Open on the next line. Old content is cut off first, which lets one name be reused for
// shorter files.
void WriteAll(const fs::Path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

using test_support::ErrorOf;

// Tests address these fields by position (0 name, 1 amount, 4 note, 5 count, 9 weight), so new
// ones belong at the end, and the counts and indexes tests expect change with them. `note` and
// `weight` are nullable, which makes Create add the hidden null-flags field and choose version
// 0x30; `note` also brings a memo file.
std::vector<FieldSpec> AllTypes() {
  return {
      {.name = "name", .type = 'C', .width = 12},
      {.name = "amount", .type = 'N', .width = 5, .decimals = 1},
      {.name = "flag", .type = 'L'},
      {.name = "born", .type = 'D'},
      {.name = "note", .type = 'M', .nullable = true},
      {.name = "count", .type = 'I'},
      {.name = "ratio", .type = 'B', .decimals = 3},
      {.name = "price", .type = 'Y'},
      {.name = "stamp", .type = 'T'},
      {.name = "weight", .type = 'N', .width = 10, .decimals = 4, .nullable = true},
  };
}

// The inner block closes the table before it is opened again, so the values checked below have
// come from the file and not from buffers of the writer.
TEST(DbfTable, RoundTripsEveryTypeThroughTheFile) {
  test::TempDir t;
  fs::Path p = t.path() / "all.dbf";
  {
    auto tab = Table::Create(p, AllTypes());
    EXPECT_EQ(tab->version(), 0x30);
    tab->Append({{Value::Text("R\xE9mi"), Value::Num(Num("9.6")), Value::Logical(true),
                  Value::Day(Day("19960229")), Value::Text("line one\r\nline two"), Value::Int(-42),
                  Value::Num(Number::Double(0.125)), Value::Num(Num("12.3456")),
                  Value::Stamp(DateTime{Day("20001231").jd, 3723000}), Value::Null()}});
    tab->AppendBlank();
  }
  auto tab = Table::Open(p, OpenMode::kShared);
  ASSERT_EQ(tab->RecordCount(), 2u);
  ASSERT_EQ(tab->fields().size(), 10u);  // the null-flags field stays hidden
  // Names are matched without regard to case, and the hidden field cannot be found by its name
  // even though it takes space in the record.
  EXPECT_EQ(tab->FieldIndex("WEIGHT"), 9);
  EXPECT_EQ(tab->FieldIndex("_nullflags"), -1);
  // Character values come back at full width: four bytes of text and eight blanks make the twelve
  // of the field.
  EXPECT_EQ(tab->Get(1, 0), Value::Text("R\xE9mi        "));
  EXPECT_EQ(tab->Get(1, 1).number().Format(1), "9.6");
  // Numbers are stored as right-aligned text: "9.6" in a width of 5 has two blanks before it.
  EXPECT_EQ(tab->FieldBytes(tab->Record(1), 1), "  9.6");
  EXPECT_EQ(tab->Get(1, 2), Value::Logical(true));
  EXPECT_EQ(DateToText(tab->Get(1, 3).date()), "19960229");
  EXPECT_EQ(tab->Get(1, 4), Value::Text("line one\r\nline two"));
  EXPECT_EQ(tab->Get(1, 5), Value::Int(-42));
  EXPECT_EQ(tab->Get(1, 6).number().ToDouble(), 0.125);
  EXPECT_EQ(tab->fields()[6].decimals, 3);
  EXPECT_EQ(tab->Get(1, 7).number().Format(4), "12.3456");
  // 3723000 ms is 01:02:03 after midnight, so hours, minutes and seconds all differ and a swapped
  // unit would show.
  EXPECT_EQ(tab->Get(1, 8).datetime().ms, 3723000);
  EXPECT_TRUE(tab->Get(1, 9).is_null());
  // A blank record holds blanks, never nulls.
  EXPECT_EQ(tab->Get(2, 0), Value::Text(std::string(12, ' ')));
  EXPECT_EQ(tab->Get(2, 1).number().Format(1), "0.0");
  EXPECT_EQ(tab->Get(2, 2), Value::Logical(false));
  EXPECT_TRUE(tab->Get(2, 3).date().blank());
  EXPECT_EQ(tab->Get(2, 4), Value::Text(""));
  // `weight` is nullable, yet a blank record leaves its null flag clear; null has to be stored on
  // purpose.
  EXPECT_FALSE(tab->Get(2, 9).is_null());
}

// Plan and DecodeRow form a second way of reading a record beside Get. The test holds the two, and
// ReadsNull, to the same answer for every field of every record, taking Get as the reference.
TEST(DbfTable, RowDecoderAgreesWithFieldReads) {
  test::TempDir t;
  auto tab = Table::Create(t.path() / "r.dbf", AllTypes());
  // Six values for ten fields: a row may be shorter than the field list, and the decoder has to
  // agree with Get on the fields left out too.
  tab->Append({{Value::Text("x"), Value::Num(Num("-9.5")), Value::Logical(true),
                Value::Day(Day("20010101")), Value::Text("m"), Value::Int(7)}});
  tab->AppendBlank();
  tab->Append(
      {{Value::Text("y"), Value::Num(Num("1")), Value::Logical(false), Value::Day(Day("19991231")),
        Value::Null(), Value::Int(-1), Value::Num(Number::Double(0.5)), Value::Num(Num("2.5")),
        Value::Stamp(DateTime{Day("20001231").jd, 1000}), Value::Null()}});
  // Numeric texts another program may write: the fast path must read them as the parser does.
  auto nums =
      Table::Create(t.path() / "n.dbf",
                    std::vector<FieldSpec>{{.name = "a", .type = 'N', .width = 8, .decimals = 2}});
  for (const char* text : {"   -0.50", "    12.5", "12345678", "     -  ", "********", "  1.2.3 ",
                           "    .   ", "  -     ", " 007.00 ", "1e5     "}) {
    uint32_t r = nums->AppendBlank();
    std::string rec(nums->Record(r));
    // Byte 0 of a record is the deletion mark, so the only field starts at byte 1. Each text is
    // exactly eight bytes, the field's width; another length would shift or resize the record.
    rec.replace(1, 8, text);
    std::ofstream f(t.path() / "n.dbf", std::ios::binary | std::ios::in | std::ios::out);
    // Records follow the header back to back, numbered from 1. With a record length of 9, record 3
    // begins 18 bytes after the header.
    f.seekp(static_cast<std::streamoff>(nums->header_length() + (r - 1) * nums->record_length()));
    f.write(rec.data(), static_cast<std::streamsize>(rec.size()));
  }
  for (Table* table : {tab.get(), nums.get()}) {
    // The numeric texts were written to the file behind the table's back, so anything it has
    // buffered has to be dropped before reading.
    table->Refresh();
    std::vector<int> all;
    for (size_t i = 0; i < table->fields().size(); ++i) all.push_back(static_cast<int>(i));
    auto plan = table->Plan(all);
    // One row serves all records, so an entry the decoder failed to set would keep the value of
    // the record before and differ from Get.
    std::vector<Value> row(all.size());
    for (uint32_t r = 1; r <= table->RecordCount(); ++r) {
      table->DecodeRow(table->Record(r), plan, row);
      for (int i : all) {
        Value want;
        table->Get(table->Record(r), i, want);
        EXPECT_EQ(row[static_cast<size_t>(i)], want) << "record " << r << " field " << i;
        EXPECT_EQ(table->ReadsNull(table->Record(r), i), want.is_null())
            << "record " << r << " field " << i;
      }
    }
  }
}

// The row decoders of each numeric shape against Get: every string of up to four bytes over the
// characters a numeric field may hold, and random ones of the wider shapes.
TEST(DbfTable, RowDecodersOfEveryNumericShapeReadWhatGetReads) {
  test::TempDir t;
  struct Shape {
    int width, decimals;
  };
  // Widths up to 4 are tried exhaustively below and wider ones at random. A width of 4 already
  // gives 15^4 = 50625 strings, each checked in both copies of the shape, so raising that limit
  // quickly makes the test slow.
  const std::vector<Shape> shapes = {{1, 0}, {2, 0}, {3, 0},  {3, 1},  {4, 0},  {4, 1},  {4, 2},
                                     {8, 0}, {9, 0}, {10, 2}, {12, 6}, {17, 8}, {18, 8}, {20, 4}};
  // Twice each shape: at the start of the record, and past its first eight bytes, where the
  // decoder reads words that begin before the field; the second time nullable.
  std::vector<FieldSpec> specs;
  for (int copy = 0; copy < 2; ++copy) {
    for (size_t i = 0; i < shapes.size(); ++i) {
      specs.push_back({.name = "n" + std::to_string(copy) + "_" + std::to_string(i),
                       .type = 'N',
                       .width = shapes[i].width,
                       .decimals = shapes[i].decimals,
                       .nullable = copy == 1});
    }
  }
  auto tab = Table::Create(t.path() / "shapes.dbf", specs);
  // '(' is 0x28, and 0x28 | 0x10 is 0x38, the digit '8'. A decoder that sets that bit to turn
  // blanks into zeros would take it for a digit unless it checks the original byte.
  const std::string alphabet = " -.0123456789*(";  // ( ORed with 0x10 is a digit
  std::vector<Value> row(specs.size());
  uint64_t seed = 12345;
  // Puts `bytes` into field `i` of a fresh blank record and compares the decoder with Get. The
  // plan names a single field, but the result still lands at that field's own index, which is why
  // `row` is as long as the whole field list.
  auto check_one = [&](size_t i, const std::string& bytes) {
    std::string rec = tab->BlankRecord();
    rec.replace(static_cast<size_t>(tab->fields()[i].offset), bytes.size(), bytes);
    const int field = static_cast<int>(i);
    tab->DecodeRow(rec, tab->Plan(std::span<const int>(&field, 1)), row);
    Value want;
    tab->Get(rec, field, want);
    // Equal values of equal scale: the decimals a number carries show in its text.
    EXPECT_EQ(row[i], want) << "'" << bytes << "'";
    EXPECT_EQ(tab->ReadsNull(rec, field), want.is_null()) << "'" << bytes << "'";
    // Number equality alone would let 1.5 and 1.50 pass as the same, so the scales are compared as
    // well.
    if (want.is_number() && row[i].is_number()) {
      EXPECT_EQ(row[i].number().scale(), want.number().scale()) << "'" << bytes << "'";
    }
  };
  // Field i + shapes.size() is the nullable copy of shape i, because the field list holds all
  // shapes once and then all of them again.
  auto check = [&](size_t i, const std::string& bytes) {
    check_one(i, bytes);
    check_one(i + shapes.size(), bytes);
  };
  // A null reads as null whatever the field's bytes.
  for (size_t i = shapes.size(); i < specs.size(); ++i) {
    std::string rec = tab->BlankRecord();
    tab->EncodeField(static_cast<int>(i), Value::Null(), rec.data());
    rec.replace(static_cast<size_t>(tab->fields()[i].offset), 1, "7");
    const int field = static_cast<int>(i);
    tab->DecodeRow(rec, tab->Plan(std::span<const int>(&field, 1)), row);
    EXPECT_TRUE(row[i].is_null()) << i;
    EXPECT_TRUE(tab->ReadsNull(rec, field)) << i;
  }
  for (size_t i = 0; i < shapes.size(); ++i) {
    const size_t w = static_cast<size_t>(shapes[i].width);
    if (w <= 4) {
      // Counts through every string of width w like an odometer: the last position advances first
      // and carries to the left when it wraps to 0. The loop ends when all positions have wrapped,
      // which for w = 2 is after "((".
      std::vector<size_t> digit(w, 0);
      for (bool more = true; more;) {
        std::string b;
        for (size_t d : digit) b += alphabet[d];
        check(i, b);
        more = false;
        for (size_t k = w; k-- > 0;) {
          if (++digit[k] < alphabet.size()) {
            more = true;
            break;
          }
          digit[k] = 0;
        }
      }
      continue;
    }
    // The seed is fixed and the unsigned arithmetic wraps, so every run tries the same strings and
    // a failure can be repeated.
    for (int n = 0; n < 20000; ++n) {
      // Mostly well-formed numbers (blanks, a sign, digits, the point in its place), some bytes
      // changed at random.
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      // After the shift 44 bits remain, so the cast cannot give a negative number; the sign is
      // added separately, to every seventh value.
      const int64_t v = static_cast<int64_t>(seed >> 20) % 1000000000000;
      // A number too long for the field is cut on the right, which may drop its decimals or even
      // the point; a shorter one is padded on the left as a stored number is.
      std::string b = Number::Exact(n % 7 == 0 ? -v : v, shapes[i].decimals)
                          .Format(shapes[i].decimals)
                          .substr(0, w);
      b.insert(0, w - b.size(), ' ');
      // Every third string gets one byte replaced. Position and character come from different bits
      // of the seed so that they vary apart from each other.
      if (n % 3 == 0) b[(seed >> 8) % w] = alphabet[(seed >> 16) % alphabet.size()];
      check(i, b);
    }
  }
}

TEST(DbfTable, BulkLoadingIsSeenByReadsAndReachesTheFile) {
  test::TempDir t;
  fs::Path p = t.path() / "bulk.dbf";
  {
    auto tab = Table::Create(p, std::vector<FieldSpec>{{.name = "a", .type = 'N', .width = 6},
                                                       {.name = "b", .type = 'C', .width = 3}});
    // Fixes the date in the header, so the bytes checked at the end do not depend on the day the
    // test runs.
    tab->SetLastUpdate(2004, 12, 31);
    std::string rec = tab->BlankRecord();
    for (int i = 1; i <= 5000; ++i) {
      tab->EncodeField(0, Value::Int(i), rec.data());
      tab->AppendRecord(rec);
    }
    // 5000 records of 10 bytes are 50000 bytes, far below the 1 MiB of kAppendBlock, so no full
    // block has forced a write yet; the count must include gathered records all the same.
    EXPECT_EQ(tab->RecordCount(), 5000u);
    EXPECT_EQ(tab->Get(4321, 0), Value::Int(4321));  // a read writes what was gathered first
    tab->Put(1, 1, Value::Text("x"));
    tab->AppendRecord(rec);  // gathered again, written when the table closes
    // A record has to be exactly record_length() bytes, here 1 + 6 + 3 = 10. The refused one must
    // leave no trace, which the count of 5001 below confirms.
    EXPECT_EQ(ErrorOf([&] { tab->AppendRecord("short"); }), kInvalidArgument);
  }
  std::string bytes = ReadAll(p);
  // The header keeps the year as years since 1900: 2004 - 1900 = 104 = 0x68, then month 12 = 0x0C
  // and day 31 = 0x1F.
  EXPECT_EQ(bytes.substr(1, 3), std::string("\x68\x0C\x1F", 3));  // 2004-12-31
  EXPECT_EQ(bytes.back(), '\x1A');
  auto tab = Table::Open(p, OpenMode::kShared);
  ASSERT_EQ(tab->RecordCount(), 5001u);
  EXPECT_EQ(tab->Get(5001, 0), Value::Int(5000));
  EXPECT_EQ(tab->Get(1, 1), Value::Text("x  "));
  // Bulk loading needs exclusive use, since a shared opener could not hold records back while
  // others append.
  EXPECT_EQ(ErrorOf([&] { tab->AppendRecord(tab->BlankRecord()); }), kExclusiveRequired);
}

// Records appended a block at a time make the file and the writes one record at a time make,
// across the bulk loader's block boundary.
TEST(DbfTable, ABlockOfRecordsIsAppendedAsRecordAfterRecord) {
  test::TempDir t;
  // Writes the same 9000 records with `per_call` records in each call and returns the bytes of the
  // closed file. A record is 1 + 6 + 250 = 257 bytes, so the file takes 2313000 bytes and passes
  // the 1 MiB append block twice.
  auto write = [&](const char* name, size_t per_call) {
    fs::Path p = t.path() / name;
    auto tab = Table::Create(p, std::vector<FieldSpec>{{.name = "a", .type = 'N', .width = 6},
                                                       {.name = "b", .type = 'C', .width = 250}});
    tab->SetLastUpdate(2004, 12, 31);
    std::string rec = tab->BlankRecord(), block;
    for (int i = 1; i <= 9000; ++i) {
      tab->EncodeField(0, Value::Int(i), rec.data());
      block += rec;
      // The second condition hands over the remainder when 9000 is not a multiple of `per_call`;
      // without it those records would be lost.
      if (block.size() == per_call * rec.size() || i == 9000) {
        if (per_call == 1) {
          tab->AppendRecord(block);
        } else {
          tab->AppendRecordBlock(block);
        }
        block.clear();
      }
    }
    EXPECT_EQ(tab->RecordCount(), 9000u);
    EXPECT_EQ(tab->Get(8765, 0), Value::Int(8765));
    // 258 bytes are no whole number of records. The comparison of the files afterwards also shows
    // that the refused block wrote nothing.
    EXPECT_EQ(ErrorOf([&] { tab->AppendRecordBlock(rec + "x"); }), kInvalidArgument);
    // Closing writes out whatever is still gathered; read before this, the file could lack its
    // last records.
    tab.reset();
    return ReadAll(p);
  };
  const std::string one = write("one.dbf", 1);
  EXPECT_EQ(write("blocks.dbf", 1000), one);
  EXPECT_EQ(write("whole.dbf", 9000), one);
}

// Records written over as a run leave the file, and every read, as a write of each would; what
// is being edited, deferred or gathered goes first.
TEST(DbfTable, ARunOfRecordsIsWrittenOverAsEachWouldBe) {
  test::TempDir t;
  // Makes the same changes either with one WriteRecords call or with a Put for each record, and
  // returns the closed file's bytes for comparison.
  auto write = [&](const char* name, bool as_run) {
    fs::Path p = t.path() / name;
    auto tab = Table::Create(p, std::vector<FieldSpec>{{.name = "a", .type = 'N', .width = 6},
                                                       {.name = "b", .type = 'C', .width = 250}});
    tab->SetLastUpdate(2004, 12, 31);
    std::string rec = tab->BlankRecord();
    for (int i = 1; i <= 3000; ++i) {
      tab->EncodeField(0, Value::Int(i), rec.data());
      tab->AppendRecord(rec);
    }
    tab->FlushAppends();
    EXPECT_EQ(tab->Get(1500, 0), Value::Int(1500));  // records 1500.. in the read window
    // From here on changes may wait in memory, so the run has to be put in order with an open edit
    // on record 7, a deferred change to 2999 and a read window already filled.
    DeferWrites defer(*tab);
    tab->BeginEdit(7);
    tab->Put(7, 1, Value::Text("edited"));
    tab->Put(2999, 1, Value::Text("deferred"));
    std::string run;
    // The run covers records 1000 to 2599, that is 1600 * 257 = 411200 bytes. It starts before the
    // window filled above and is longer than the 128 KiB of kWindowBytes, so stale buffered bytes
    // would show in the reads that follow.
    for (uint32_t r = 1000; r < 2600; ++r) {
      // Copied because EncodeField changes the bytes in place, and in the run case the table must
      // not see them until WriteRecords.
      std::string bytes(tab->Record(r));
      tab->EncodeField(1, Value::Text("new " + std::to_string(r)), bytes.data());
      if (as_run) {
        run += bytes;
      } else {
        tab->Put(r, 1, Value::Text("new " + std::to_string(r)));
      }
    }
    if (as_run) tab->WriteRecords(1000, run);
    // Both ends of the run and the neighbours just outside it, plus the record the window was
    // filled at.
    for (uint32_t r : {999u, 1000u, 1500u, 2599u, 2600u}) {
      EXPECT_EQ(tab->Get(r, 1).text().substr(0, 8),
                r >= 1000 && r < 2600 ? "new " + std::to_string(r) : std::string(8, ' '))
          << r;
    }
    // Two records from 3000 on would end at 3001, past the last one: a run may only replace
    // records, not append any. Record numbers start at 1, so 0 is refused too.
    EXPECT_EQ(ErrorOf([&] { tab->WriteRecords(3000, rec + rec); }), kRecordOutOfRange);
    EXPECT_EQ(ErrorOf([&] { tab->WriteRecords(0, rec); }), kRecordOutOfRange);
    EXPECT_EQ(ErrorOf([&] { tab->WriteRecords(1, rec + "x"); }), kInvalidArgument);
    defer.Finish();
    tab.reset();
    return ReadAll(p);
  };
  const std::string each = write("each.dbf", false);
  EXPECT_EQ(write("run.dbf", true), each);
}

// Deferred writes: every read of the table sees them at once, the file only when the scope ends
// (or a block fills); a failing write is raised by Finish and the reads then follow the file. A
// table not held exclusively writes through as before.
TEST(DbfTable, DeferredWritesAreSeenAtOnceAndReachTheFileAtTheEnd) {
  test::TempDir t;
  const fs::Path p = t.path() / "d.dbf";
  const std::vector<FieldSpec> fields{{.name = "a", .type = 'N', .width = 6},
                                      {.name = "b", .type = 'C', .width = 3}};
  auto tab = Table::Create(p, fields);
  for (int i = 1; i <= 3; ++i) tab->Append({{Value::Int(i), Value::Text("old")}});
  // The file as it stands before deferring; it is the measure for what must not yet have been
  // written.
  const std::string before = ReadAll(p);
  {
    DeferWrites defer(*tab);
    EXPECT_TRUE(tab->deferring());
    for (int i = 4; i <= 6; ++i) tab->Append({{Value::Int(i), Value::Text("new")}});
    for (uint32_t r : {2u, 5u}) {  // one on file, one gathered
      tab->BeginEdit(r);
      tab->Put(r, 1, Value::Text("ed"));
      tab->CommitEdit();
    }
    tab->Put(3, 0, Value::Int(30));
    EXPECT_EQ(tab->RecordCount(), 6u);
    EXPECT_EQ(tab->Get(2, 1), Value::Text("ed "));
    EXPECT_EQ(tab->Get(5, 1), Value::Text("ed "));
    EXPECT_EQ(tab->Get(3, 0), Value::Int(30));
    EXPECT_EQ(tab->Get(6, 0), Value::Int(6));
    // Bytes 0 to 7 hold the version, the date and the record count.
    EXPECT_EQ(ReadAll(p).substr(0, 8), before.substr(0, 8));  // the count: appends not yet written
    EXPECT_EQ(ReadAll(p).size(), before.size());
    defer.Finish();
  }
  EXPECT_FALSE(tab->deferring());
  tab.reset();
  tab = Table::Open(p, OpenMode::kShared);
  ASSERT_EQ(tab->RecordCount(), 6u);
  EXPECT_EQ(ReadAll(p).back(), '\x1A');
  const char* b[] = {"old", "ed ", "old", "new", "ed ", "new"};
  for (uint32_t r = 1; r <= 6; ++r) {
    EXPECT_EQ(tab->Get(r, 0), Value::Int(r == 3 ? 30 : static_cast<int>(r)));
    EXPECT_EQ(tab->Get(r, 1), Value::Text(b[r - 1]));
  }
  {  // shared: through at once
    // Other openers of a shared table must see its changes, so the scope has no effect here and
    // the Put is in the file before Finish is called.
    DeferWrites defer(*tab);
    EXPECT_FALSE(tab->deferring());
    tab->Put(1, 1, Value::Text("sh"));
    EXPECT_NE(ReadAll(p).find("sh "), std::string::npos);
    defer.Finish();
  }
  tab.reset();

  // A write that fails at the end: Finish raises it. A changed record of the file is then read
  // as the file holds it; gathered records stay gathered and go with the next write.
  tab = Table::Open(p, OpenMode::kExclusive);
  fs::FaultyOs os;
  {
    // Declared before `defer`, so the deferring scope ends while the faulty system is still in
    // place.
    fs::ScopedOs scoped(os);
    DeferWrites defer(*tab);
    tab->Put(1, 1, Value::Text("zz"));
    os.Arm(fs::FaultyOs::Fault::kCrash, 1);
    EXPECT_EQ(ErrorOf([&] { defer.Finish(); }), kIoError);
    os.Disarm();
    // Field `b` of record 1 lies 7 bytes after the header: one for the deletion mark and six for
    // `a`. Comparing with the file itself, not with a fixed text, keeps the check true whatever
    // the failed write left there.
    EXPECT_EQ(tab->Get(1, 1), Value::Text(ReadAll(p).substr(tab->header_length() + 7, 3)));
  }
  {
    fs::ScopedOs scoped(os);
    DeferWrites defer(*tab);
    tab->Append({{Value::Int(7), Value::Text("new")}});
    os.Arm(fs::FaultyOs::Fault::kDiskFull, 1);
    EXPECT_EQ(ErrorOf([&] { defer.Finish(); }), kIoError);
    os.Disarm();
    // The failed append is neither lost nor counted twice; once the fault is lifted, FlushAppends
    // writes the record that stayed gathered.
    EXPECT_EQ(tab->RecordCount(), 7u);
    tab->FlushAppends();
  }
  tab.reset();
  EXPECT_EQ(Table::Open(p, OpenMode::kShared)->Get(7, 0), Value::Int(7));
}

TEST(DbfTable, PlainTablesAreWrittenAsVersion03) {
  test::TempDir t;
  auto tab = Table::Create(t.path() / "p.dbf", std::vector<FieldSpec>{{.name = "a", .width = 3}});
  EXPECT_EQ(tab->version(), 0x03);
  // The fixed header, one field descriptor and the end byte of the list. Version 0x03 has no
  // backlink area, and without a memo field no memo file is made.
  EXPECT_EQ(tab->header_length(), 32u + 32u + 1u);
  EXPECT_FALSE(fs::Exists(t.path() / "p.fpt"));
}

TEST(DbfTable, WritesAreRefusedWithTheirErrorNumbers) {
  test::TempDir t;
  auto tab = Table::Create(t.path() / "w.dbf", AllTypes());
  uint32_t r = tab->AppendBlank();
  // `amount` holds five characters with one decimal. 1234.5 and -999.9 both need six, the sign and
  // the point taking a place each. The limit applies after rounding: 999.96 becomes 1000.0, which
  // no longer fits.
  EXPECT_EQ(ErrorOf([&] { tab->Put(r, 1, Value::Num(Num("1234.5"))); }), kNumericOverflow);
  EXPECT_EQ(ErrorOf([&] { tab->Put(r, 1, Value::Num(Num("-999.9"))); }), kNumericOverflow);
  EXPECT_EQ(ErrorOf([&] { tab->Put(r, 1, Value::Num(Num("999.94"))); }), 0);  // rounds to 999.9
  EXPECT_EQ(ErrorOf([&] { tab->Put(r, 1, Value::Num(Num("999.96"))); }), kNumericOverflow);
  EXPECT_EQ(ErrorOf([&] { tab->Put(r, 0, Value::Null()); }), kFieldNullNotAllowed);
  EXPECT_EQ(ErrorOf([&] { tab->Put(r, 0, Value::Int(3)); }), kDataTypeMismatch);
  // 3000000000 is above 2147483647, the largest 32-bit signed integer.
  EXPECT_EQ(ErrorOf([&] { tab->Put(r, 5, Value::Int(3000000000)); }), kNumericOverflow);
  // Nothing of the refused writes reached the record.
  EXPECT_EQ(tab->Get(r, 1).number().Format(1), "999.9");
  // Unlike numbers, text that is too long is no error: it is cut to the width of the field.
  tab->Put(r, 0, Value::Text("a text longer than twelve"));
  EXPECT_EQ(tab->Get(r, 0), Value::Text("a text longe"));
}

// A field number that is none of the table's (FieldIndex's -1 for a missing name) reads nothing.
TEST(DbfTable, AFieldNumberOutsideTheTableIsRefused) {
  test::TempDir t;
  auto tab = Table::Create(t.path() / "g.dbf", AllTypes());
  const uint32_t r = tab->AppendBlank();
  const int fields = static_cast<int>(tab->fields().size());
  // The two nearest numbers outside the range, -1 and the field count; valid ones run from 0 to
  // the count less one.
  EXPECT_EQ(ErrorOf([&] { tab->Get(r, tab->FieldIndex("nosuch")); }), kVariableNotFound);
  EXPECT_EQ(ErrorOf([&] { tab->Get(r, fields); }), kVariableNotFound);
}

TEST(DbfTable, CreateChecksNamesWidthsAndTheFieldLimit) {
  test::TempDir t;
  // All calls use the same path, so the later successful ones also show that Create accepts a file
  // that is already there.
  auto create = [&](std::vector<FieldSpec> f) {
    return ErrorOf([&] { Table::Create(t.path() / "c.dbf", f); });
  };
  // Names may have ten characters at most; this one has eleven. The next ones start with a digit,
  // or differ only in case, which counts as a duplicate.
  EXPECT_EQ(create({{.name = "elevenchars", .width = 1}}), kInvalidFieldName);
  EXPECT_EQ(create({{.name = "1st", .width = 1}}), kInvalidFieldName);
  EXPECT_EQ(create({{.name = "a", .width = 1}, {.name = "A", .width = 1}}), kInvalidFieldName);
  EXPECT_EQ(create({{.name = "a", .width = 255}}), kFieldWidthInvalid);
  // Two decimals and the point fill the width of 3 and leave no place for a digit before the
  // point.
  EXPECT_EQ(create({{.name = "a", .type = 'N', .width = 3, .decimals = 2}}), kFieldWidthInvalid);
  EXPECT_EQ(create({}), kFieldWidthInvalid);
  auto many = [](int n, bool nullable) {
    std::vector<FieldSpec> f;
    for (int i = 0; i < n; ++i) {
      f.push_back({.name = "f" + std::to_string(i), .width = 1, .nullable = nullable});
    }
    return f;
  };
  EXPECT_EQ(create(many(255, false)), 0);
  EXPECT_EQ(create(many(254, true)), 0);  // with the null-flags field: 255
  // The hidden null-flags field counts towards the limit: 255 nullable fields make 256, while 254
  // just fit.
  EXPECT_EQ(create(many(255, true)), kTooManyFields);
  EXPECT_EQ(create(many(256, false)), kTooManyFields);
}

TEST(DbfTable, NullFlagsOfScatteredNullableFields) {
  test::TempDir t;
  std::vector<FieldSpec> f;
  for (int i = 0; i < 20; ++i) {
    f.push_back({.name = "f" + std::to_string(i), .type = 'N', .width = 4, .nullable = i % 3 == 0});
  }
  auto tab = Table::Create(t.path() / "n.dbf", f);
  std::vector<Value> row;
  // Fields 0, 3, 6 and so on up to 18 are nullable. Of these 0, 6, 12 and 18 are null while 3, 9
  // and 15 hold values, so a flag applied to the wrong nullable field changes the result.
  for (int i = 0; i < 20; ++i) row.push_back(i % 6 == 0 ? Value::Null() : Value::Int(i));
  tab->Append(row);
  tab.reset();
  tab = Table::Open(t.path() / "n.dbf", OpenMode::kReadOnly);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(tab->Get(1, i), row[static_cast<size_t>(i)]) << i;
  EXPECT_EQ(ErrorOf([&] { tab->Put(1, 1, Value::Int(1)); }), kCannotUpdate);
}

TEST(DbfTable, MemoValuesGrowShrinkAndSurviveReopening) {
  test::TempDir t;
  fs::Path p = t.path() / "m.dbf";
  // With its 8-byte block header the text takes 1008 bytes, or 16 memo blocks of 64, where "short"
  // needed only one.
  std::string big(1000, 'x');
  {
    auto tab = Table::Create(p, AllTypes());
    tab->AppendBlank();
    tab->AppendBlank();
    tab->Put(1, 4, Value::Text("short"));
    tab->Put(2, 4, Value::Text("second"));
    tab->Put(1, 4, Value::Text(big));    // no longer fits its block: moves to the end
    tab->Put(2, 4, Value::Text("2nd"));  // fits in place
    tab->Put(2, 4, Value::Null());
  }
  auto tab = Table::Open(p, OpenMode::kShared);
  EXPECT_EQ(tab->Get(1, 4), Value::Text(big));
  EXPECT_TRUE(tab->Get(2, 4).is_null());
  // The field was null, so this write has to clear the flag again as well as store the text.
  tab->Put(2, 4, Value::Text("back"));
  EXPECT_EQ(tab->Get(2, 4), Value::Text("back"));
}

TEST(DbfTable, PackKeepsLiveRecordsAndZapEmpties) {
  test::TempDir t;
  fs::Path p = t.path() / "pk.dbf";
  auto tab = Table::Create(p, AllTypes());
  for (int i = 1; i <= 5; ++i) {
    uint32_t r = tab->AppendBlank();
    tab->Put(r, 5, Value::Int(i));
    tab->Put(r, 4, Value::Text("memo " + std::to_string(i)));
  }
  // Record 4 is marked and unmarked, so only record 2 goes. Marking alone changes no count; it
  // takes Pack to remove the record.
  tab->SetDeleted(2, true);
  tab->SetDeleted(4, true);
  tab->SetDeleted(4, false);
  EXPECT_TRUE(Table::IsDeleted(tab->Record(2)));
  EXPECT_EQ(tab->RecordCount(), 5u);
  tab->SetLastUpdate(2004, 12, 31);
  tab->Pack();
  EXPECT_EQ(ReadAll(p).substr(1, 3), std::string("\x68\x0C\x1F", 3));  // the date stamped, kept
  ASSERT_EQ(tab->RecordCount(), 4u);
  // Records 1, 3, 4 and 5 move up to 1 to 4, so number 2 now holds the old 3. Number 4 holds the
  // old 5, with its own memo text, which shows that memo pointers still match after packing.
  EXPECT_EQ(tab->Get(2, 5), Value::Int(3));
  EXPECT_EQ(tab->Get(4, 4), Value::Text("memo 5"));
  EXPECT_FALSE(fs::Exists(t.path() / "pk.dbf.rewrite"));
  tab->Zap();
  EXPECT_EQ(tab->RecordCount(), 0u);
  // An append after Zap, then a reopen, show that the emptied table is still a working file.
  tab->Append({{Value::Text("after")}});
  tab.reset();
  tab = Table::Open(p, OpenMode::kExclusive);
  EXPECT_EQ(tab->RecordCount(), 1u);
  EXPECT_EQ(tab->Get(1, 0), Value::Text("after       "));
}

TEST(DbfTable, PackNeedsExclusiveUse) {
  test::TempDir t;
  // The table Create returns is held exclusively, so it has to be closed before the shared open
  // can succeed.
  Table::Create(t.path() / "s.dbf", AllTypes()).reset();
  auto tab = Table::Open(t.path() / "s.dbf", OpenMode::kShared);
  EXPECT_EQ(ErrorOf([&] { tab->Pack(); }), kExclusiveRequired);
  EXPECT_EQ(ErrorOf([&] { tab->Zap(); }), kExclusiveRequired);
}

// Runs `f` in a child process and returns the error number it met (0 for none).
int InChild(const std::function<void()>& f) {
  pid_t pid = fork();
  if (pid == 0) _exit(ErrorOf(f) % 256);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DbfTable, OpenModesExcludeEachOtherAcrossProcesses) {
  test::TempDir t;
  fs::Path p = t.path() / "lock.dbf";
  Table::Create(p, AllTypes()).reset();
  // Returns a callable that opens the table and drops it at once, so a successful open keeps its
  // lock no longer than the call. Path and mode are captured by copy, because `m` is gone by the
  // time the callable runs.
  auto open = [&](OpenMode m) { return [=] { Table::Open(p, m); }; };
  {
    auto held = Table::Open(p, OpenMode::kShared);
    EXPECT_EQ(InChild(open(OpenMode::kShared)), 0);
    EXPECT_EQ(InChild(open(OpenMode::kReadOnly)), 0);
    EXPECT_EQ(InChild(open(OpenMode::kExclusive)), kFileInUse);
  }
  {
    auto held = Table::Open(p, OpenMode::kExclusive);
    EXPECT_EQ(InChild(open(OpenMode::kShared)), kFileInUse);
    EXPECT_EQ(InChild(open(OpenMode::kReadOnly)), kFileInUse);
    // Within one process a second opener is refused too.
    EXPECT_EQ(ErrorOf(open(OpenMode::kShared)), kFileInUse);
  }
  // Both held tables are closed by now, so their locks must be gone, for other processes and for
  // this one.
  EXPECT_EQ(InChild(open(OpenMode::kExclusive)), 0);
  EXPECT_EQ(ErrorOf(open(OpenMode::kShared)), 0);
  EXPECT_EQ(ErrorOf([&] { Table::Open(t.path() / "none.dbf", OpenMode::kShared); }), kFileNotFound);
}

// A table opened while another opener appends to it: the append writes its records before the
// count, so an open that takes the count first and the file's size after never finds the file
// shorter than its count.
TEST(DbfTable, OpensATableAnotherOpenerIsAppendingTo) {
  test::TempDir t;
  const fs::Path p = t.path() / "shared.dbf";
  Table::Create(p, std::vector<FieldSpec>{{.name = "a", .width = 4}}).reset();
  auto appender = Table::Open(p, OpenMode::kShared);
  appender->Append({{Value::Text("one")}});
  // The other opener's append lands between any two calls the open makes to learn the file's
  // size and read its header.
  class AppendingOs : public fs::Os {
   public:
    explicit AppendingOs(Table& other) : other_(other) {}
    // Takes the size first and appends afterwards, so the caller gets a size that is already out
    // of date. `appending_` stops the recursion when the append itself asks for a size.
    int64_t Size(int fd) override {
      const int64_t size = Os::Size(fd);
      if (!appending_) {
        appending_ = true;
        other_.Append({{Value::Text("more")}});
        appending_ = false;
      }
      return size;
    }

   private:
    Table& other_;
    bool appending_ = false;
  } os(*appender);
  uint32_t count = 0;
  {
    fs::ScopedOs scoped(os);
    auto opened = Table::Open(p, OpenMode::kShared);
    count = opened->RecordCount();
  }
  // How many appends land before the count is read depends on how often the open asks for the
  // size, so only bounds are checked: at least the record written beforehand, at most all that
  // were appended.
  EXPECT_GE(count, 1u);
  EXPECT_LE(count, appender->RecordCount());
}

TEST(DbfTable, SharedOpenersSeeEachOthersAppends) {
  test::TempDir t;
  fs::Path p = t.path() / "a.dbf";
  Table::Create(p, AllTypes()).reset();
  auto a = Table::Open(p, OpenMode::kShared);
  // The file is found although its name is given in another case, and both openers work on the
  // same file.
  auto b = Table::Open(fs::Path(t.path() / "A.DBF"), OpenMode::kShared);
  a->Append({{Value::Text("one")}});
  // `b` was opened while the table was empty. It has to take the current count from the file
  // before appending, or its record would land in the place of record 1.
  b->Append({{Value::Text("two")}});  // must not overwrite a's record
  a->Refresh();
  ASSERT_EQ(a->RecordCount(), 2u);
  EXPECT_EQ(a->Get(1, 0).text().substr(0, 3), "one");
  EXPECT_EQ(a->Get(2, 0).text().substr(0, 3), "two");
}

// --- files of other programs and damaged files, built byte by byte ---

struct RawField {
  std::string name;
  char type;
  int width;
  int decimals = 0;
  uint8_t flags = 0;
};

// Builds a table file without checking anything, so that it can also be wrong. Records are given
// as finished bytes, deletion mark included, and have to match the widths themselves.
std::string RawTable(uint8_t version, const std::vector<RawField>& fields,
                     const std::vector<std::string>& records, bool backlink) {
  std::string h(32, '\0');
  h[0] = static_cast<char>(version);
  size_t reclen = 1;
  for (const auto& f : fields) reclen += static_cast<size_t>(f.width);
  // One field with a backlink gives 32 + 32 + 1 + 263 = 328 = 0x0148, stored low byte first as
  // 0x48 0x01.
  size_t hlen = 32 + 32 * fields.size() + 1 + (backlink ? 263 : 0);
  uint32_t n = static_cast<uint32_t>(records.size());
  for (int i = 0; i < 4; ++i) h[4 + i] = static_cast<char>(n >> (8 * i));
  h[8] = static_cast<char>(hlen & 0xFF);
  h[9] = static_cast<char>(hlen >> 8);
  h[10] = static_cast<char>(reclen & 0xFF);
  h[11] = static_cast<char>(reclen >> 8);
  for (const auto& f : fields) {
    std::string d(32, '\0');
    // A name of up to ten characters leaves byte 10 zero, which ends it; the type follows at byte
    // 11.
    d.replace(0, f.name.size(), f.name);
    d[11] = f.type;
    d[16] = static_cast<char>(f.width);
    d[17] = static_cast<char>(f.decimals);
    d[18] = static_cast<char>(f.flags);
    h += d;
  }
  h += '\r';
  if (backlink) h += std::string(263, '\0');
  for (const auto& r : records) h += r;
  h += '\x1A';
  return h;
}

// Memo files store their numbers high byte first, unlike the table header: Be(9) is 00 00 00 09.
std::string Be(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>(v >> (8 * (3 - i)));
  return s;
}

TEST(DbfTable, ReadsTheVersionsOfOtherPrograms) {
  test::TempDir t;
  // Version 0x83 with a .dbt memo, pointers as ten digits.
  WriteAll(t.path() / "d3.dbf",
           RawTable(0x83, {{"NAME", 'C', 4}, {"TXT", 'M', 10}, {"N", 'N', 6, 2}},
                    {" abcd         1 -1.50", "*efgh           -1.00"}, false));
  // Blocks of a .dbt are 512 bytes and block 0 is the header, so pointer 1 leads to byte 512. The
  // text carries no length and ends at the 0x1A marks.
  std::string dbt(512, '\0');
  dbt[0] = 3;
  dbt += "old memo text\x1A\x1A";
  dbt.resize(1024, '\0');
  // Written in capitals beside a lower-case table: the memo file has to be found whatever the case
  // of its name.
  WriteAll(t.path() / "D3.DBT", dbt);
  auto d3 = Table::Open(t.path() / "d3.dbf", OpenMode::kReadOnly);
  EXPECT_EQ(d3->Get(1, 1), Value::Text("old memo text"));
  EXPECT_EQ(d3->Get(1, 2).number().Format(2), "-1.50");
  EXPECT_TRUE(Table::IsDeleted(d3->Record(2)));
  // A pointer of blanks means no memo, which reads as an empty text and not as null.
  EXPECT_EQ(d3->Get(2, 1), Value::Text(""));

  // Version 0xF5 with an .fpt memo and ten-digit pointers.
  WriteAll(t.path() / "f2.dbf",
           RawTable(0xF5, {{"TXT", 'M', 10}, {"OK", 'L', 1}}, {"          8T"}, false));
  // The next free block comes first and the block size at byte 6, here 0x0040 = 64. Pointer 8 thus
  // leads to byte 8 * 64 = 512, right after the header, and the block is a type, a length and the
  // text.
  std::string fpt = Be(9) + std::string(2, '\0') + std::string("\0\x40", 2);
  fpt.resize(512, '\0');
  fpt += Be(1) + Be(5) + "hello";
  fpt.resize(576, '\0');
  WriteAll(t.path() / "f2.fpt", fpt);
  auto f2 = Table::Open(t.path() / "f2.dbf", OpenMode::kReadOnly);
  EXPECT_EQ(f2->Get(1, 0), Value::Text("hello"));
  EXPECT_EQ(f2->Get(1, 1), Value::Logical(true));

  // Version 0x02 and 0x03 without memo; 0x31 with a varchar and a nullable varchar.
  WriteAll(t.path() / "v2.dbf", RawTable(0x02, {{"A", 'C', 2}}, {" hi"}, false));
  EXPECT_EQ(Table::Open(t.path() / "v2.dbf", OpenMode::kReadOnly)->Get(1, 0), Value::Text("hi"));
  std::string rec(" ab\0\x02", 5);               // V(4) holding "ab" (length in the last byte)
  rec += std::string("    ", 4);                 // V(4) null
  rec += static_cast<char>(0x01 | 0x02 | 0x04);  // varlen of 1st, varlen and null of 2nd
  WriteAll(
      t.path() / "v31.dbf",
      RawTable(0x31, {{"V1", 'V', 4}, {"V2", 'V', 4, 0, 0x02}, {"_NullFlags", '0', 1, 0, 0x05}},
               {rec}, true));
  auto v31 = Table::Open(t.path() / "v31.dbf", OpenMode::kReadOnly);
  ASSERT_EQ(v31->fields().size(), 2u);
  EXPECT_EQ(v31->Get(1, 0), Value::Text("ab"));
  EXPECT_TRUE(v31->Get(1, 1).is_null());
}

TEST(DbfTable, DamagedFilesGiveClearErrors) {
  test::TempDir t;
  // 97 bytes of header, two records of 8 and the end mark make 114 bytes. The cases below cut or
  // change this: without the last six bytes 108 remain, but the two counted records need 113.
  std::string good =
      RawTable(0x03, {{"A", 'C', 3}, {"B", 'N', 4}}, {" abc   1", " def   2"}, false);
  struct Case {
    const char* what;
    std::string bytes;
    int code;
  } cases[] = {
      {"truncated header", good.substr(0, 20), kNotATable},
      {"truncated field list", good.substr(0, 50), kNotATable},
      {"unknown version", std::string(1, '\x07') + good.substr(1), kNotATable},
      {"record length disagrees",
       RawTable(0x03, {{"A", 'C', 3}}, {" abc"}, false).replace(10, 1, 1, '\x09'), kNotATable},
      {"no fields", RawTable(0x03, {}, {}, false), kNotATable},
      {"count past the end", good.substr(0, good.size() - 6), kNotATable},
      {"width zero", RawTable(0x03, {{"A", 'C', 0}}, {" "}, false), kNotATable},
      {"unknown type", RawTable(0x03, {{"A", 'Z', 1}}, {" x"}, false), kNotATable},
      {"nullable without null flags", RawTable(0x30, {{"A", 'C', 1, 0, 0x02}}, {" x"}, true),
       kNotATable},
      {"memo file missing", RawTable(0x30, {{"M", 'M', 4}}, {std::string(" \x01\0\0\0", 5)}, true),
       kMemoFileMissing},
  };
  // Every case goes to the same name, and no memo file is ever written beside it, which the last
  // case depends on.
  for (const auto& c : cases) {
    WriteAll(t.path() / "bad.dbf", c.bytes);
    int code = ErrorOf([&] { Table::Open(t.path() / "bad.dbf", OpenMode::kReadOnly); });
    EXPECT_EQ(code, c.code) << c.what;
  }
  // Too many fields.
  std::vector<RawField> many;
  for (int i = 0; i < 256; ++i) many.push_back({"F" + std::to_string(i), 'C', 1});
  WriteAll(t.path() / "bad.dbf", RawTable(0x03, many, {}, false));
  EXPECT_EQ(ErrorOf([&] { Table::Open(t.path() / "bad.dbf", OpenMode::kReadOnly); }), kNotATable);

  // A memo pointer past the end of the memo file fails on reading that field only.
  WriteAll(t.path() / "mp.dbf",
           RawTable(0x30, {{"M", 'M', 4}, {"C", 'C', 1}}, {std::string(" \x50\0\0\0x", 6)}, true));
  // The memo file ends at byte 512, while pointer 0x50 = 80 with blocks of 64 leads to byte 5120.
  // The table still opens, because the pointer is followed only when the field is read.
  std::string fpt = Be(8) + std::string("\0\0\0\x40", 4);
  fpt.resize(512, '\0');
  WriteAll(t.path() / "mp.fpt", fpt);
  auto mp = Table::Open(t.path() / "mp.dbf", OpenMode::kReadOnly);
  EXPECT_EQ(mp->Get(1, 1), Value::Text("x"));
  EXPECT_EQ(ErrorOf([&] { mp->Get(1, 0); }), kMemoFileMissing);
  try {
    mp->Get(1, 0);
  } catch (const Error& e) {
    // The message has to name the memo file, not the table, so that a user knows which file is
    // damaged.
    EXPECT_NE(std::string(e.what()).find("mp.fpt"), std::string::npos) << e.what();
  }
}

// Memo lengths are checked before anything is allocated: a block that claims more than the longest
// text (in a sparse file that holds that many bytes) is the memo error, and so is a memo ended by
// marks that has none within that length.
TEST(DbfTable, MemosLongerThanTheLongestTextAreErrors) {
  test::TempDir t;
  // Half as large again as the longest text, so the claimed length lies within the file and the
  // refusal must come from the length limit, not from the end of the file.
  const uint64_t sparse = kMaxTextLength + kMaxTextLength / 2;
  {
    auto tab =
        Table::Create(t.path() / "f.dbf", std::vector<FieldSpec>{{.name = "m", .type = 'M'}});
    tab->Append({{Value::Text("x")}});
  }
  std::string fpt = ReadAll(t.path() / "f.fpt");
  ASSERT_EQ(fpt.size(), 576u);  // the header, then block 8
  // Block 8 begins at byte 512 with a type of four bytes, so its length is at 516.
  fpt.replace(516, 4, Be(static_cast<uint32_t>(kMaxTextLength + 1)));
  WriteAll(t.path() / "f.fpt", fpt);
  std::filesystem::resize_file(t.path() / "f.fpt", sparse);

  WriteAll(t.path() / "d.dbf", RawTable(0x83, {{"TXT", 'M', 10}}, {"          1"}, false));
  std::string dbt(512, '\0');
  dbt[0] = 2;
  WriteAll(t.path() / "d.dbt", dbt);
  // The added bytes read as zeros, so block 1 holds no 0x1A mark and the search for the end has to
  // stop at the longest text.
  std::filesystem::resize_file(t.path() / "d.dbt", sparse);

  for (const char* name : {"f.dbf", "d.dbf"}) {
    auto tab = Table::Open(t.path() / name, OpenMode::kReadOnly);
    EXPECT_EQ(ErrorOf([&] { tab->Get(1, 0); }), kMemoFileMissing) << name;
  }
}

}  // namespace
}  // namespace velk::engine::dbf
