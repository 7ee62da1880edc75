// libFuzzer target for the dBase table reader.
//
// An input is a table file, optionally followed by the marker "%%MEMO%%" and the bytes of its memo
// file. The memo file takes the name the reader looks for: .dbt for the dBase versions 0x83 and
// 0x8B, .fpt otherwise. The table is opened read-only and every field of every record is decoded
// and printed as the dump tool prints it. The reader may refuse any input with engine::Error; any
// other exception, crash, sanitizer report or hang is a fault.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/dbf/table.h"
#include "engine/error.h"

namespace {

namespace fs = std::filesystem;
using velk::engine::Value;
namespace dbf = velk::engine::dbf;

constexpr std::string_view kMemoMarker = "%%MEMO%%";
// Keeps the decoding from being optimised away.
volatile size_t g_sink = 0;

struct Scratch {
  fs::path dir, table, fpt, dbt;
  Scratch() {
    std::string tmpl = (fs::temp_directory_path() / "velk-dbf-fuzz-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();
    dir = tmpl;
    table = dir / "t.dbf";
    fpt = dir / "t.fpt";
    dbt = dir / "t.dbt";
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

Scratch& Files() {
  static Scratch s;
  return s;
}

void WriteFile(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Scratch& s = Files();
  std::string_view in(reinterpret_cast<const char*>(data), size);
  size_t cut = in.find(kMemoMarker);
  std::string_view table = in.substr(0, cut);
  std::error_code ec;
  fs::remove(s.fpt, ec);
  fs::remove(s.dbt, ec);
  WriteFile(s.table, table);
  if (cut != std::string_view::npos) {
    bool dbase = !table.empty() && (static_cast<unsigned char>(table[0]) == 0x83 ||
                                    static_cast<unsigned char>(table[0]) == 0x8B);
    WriteFile(dbase ? s.dbt : s.fpt, in.substr(cut + kMemoMarker.size()));
  }
  try {
    auto t = dbf::Table::Open(s.table, dbf::OpenMode::kReadOnly);
    const int nfields = static_cast<int>(t->fields().size());
    Value v;
    size_t sink = t->backlink().size();
    for (uint32_t r = 1; r <= t->RecordCount(); ++r) {
      std::string_view rec = t->Record(r);
      sink += dbf::Table::IsDeleted(rec) ? 1 : 0;
      for (int i = 0; i < nfields; ++i) {
        sink += t->IsNull(rec, i) ? 1 : 0;
        sink += t->FieldBytes(rec, i).size();
        try {
          t->Get(rec, i, v);
        } catch (const velk::engine::Error&) {
          continue;  // a bad memo block spoils one field, not the record
        }
        sink += v.Debug().size();
      }
    }
    g_sink = sink;
  } catch (const velk::engine::Error&) {
  }
  return 0;
}
