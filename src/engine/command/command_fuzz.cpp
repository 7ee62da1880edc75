// Feeds arbitrary command text to the interpreter, over a small fixed data set made afresh for
// every input: two tables of a few rows (text, numbers, a date, a memo, nulls) that SELECT,
// REPLACE, CREATE TABLE and APPEND FROM may name. Every failure must be engine::Error; a crash, a
// hang, a sanitizer report or an allocation without bound is a fault.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/command/command.h"
#include "engine/dbf/table.h"
#include "engine/error.h"
#include "engine/session/session.h"

namespace {

namespace sfs = std::filesystem;
using namespace velk::engine;

// Made once and kept to the end: removed at exit, after every static is gone.
const sfs::path& Scratch() {
  static const sfs::path* dir = [] {
    std::string tmpl = (sfs::temp_directory_path() / "velk-command-fuzz-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();
    auto* d = new sfs::path(tmpl);
    std::atexit([] {
      std::error_code ec;
      sfs::remove_all(*dir, ec);
    });
    return d;
  }();
  return *dir;
}

void MakeDataSet(const sfs::path& dir) {
  std::error_code ec;
  for (const auto& e : sfs::directory_iterator(dir, ec)) sfs::remove_all(e.path(), ec);
  using dbf::FieldSpec;
  {
    std::vector<FieldSpec> f{
        {.name = "personid", .width = 8},
        {.name = "year99", .type = 'N', .width = 4},
        {.name = "wt", .type = 'N', .width = 10, .decimals = 4, .nullable = true},
        {.name = "born", .type = 'D'},
        {.name = "ok", .type = 'L'},
        {.name = "note", .type = 'M'}};
    auto t = dbf::Table::Create(dir / "people.dbf", f);
    const char* ids[] = {"00000001", "00000002", "00000003", "00000002"};
    for (int i = 0; i < 4; ++i) {
      Date d;
      DateFromText("19960229", d);
      t->Append(
          {{Value::Text(ids[i]), Value::Int(1996 + i), i == 2 ? Value::Null() : Value::Int(i * 3),
            Value::Day(d), Value::Logical(i % 2 == 0), Value::Text("memo")}});
    }
    t->SetDeleted(4, true);
  }
  {
    std::vector<FieldSpec> f{{.name = "personid", .width = 8}, {.name = "hid", .width = 4}};
    auto t = dbf::Table::Create(dir / "homes.dbf", f);
    t->Append({{Value::Text("00000001"), Value::Text("h1")}});
    t->Append({{Value::Text("00000003"), Value::Text("h2")}});
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const sfs::path& dir = Scratch();
  try {
    MakeDataSet(dir);
  } catch (const Error&) {
    std::abort();  // the fixed data set must always build
  }
  try {
    Session session;
    session.set_default_dir(dir);
    session.Use("people");
    command::Execute(session, text);
  } catch (const Error&) {
  }
  return 0;
}
