// dbfdump: prints a dBase table as the engine reads it, for debugging and for tests.
//
//   dbfdump [--tsv] TABLE
//
// Without options: the header, the field list and every record (number, deletion mark, then each
// value in its debugging form). With --tsv: only the records, one line each, values separated by
// tabs. Control bytes inside values (the CR LF of memos, tabs) are written as \r, \n, \t or \xNN so
// that a record stays on one line.
// The table is opened read-only, so a dump never changes the file or its date.
// Exit status: 0 done, 1 the engine refused the table, 2 bad usage.

#include <cstdio>
#include <string>
#include <string_view>

#include "engine/dbf/table.h"
#include "engine/error.h"

namespace {

using velk::engine::Value;
namespace dbf = velk::engine::dbf;

int Usage() {
  std::fputs("usage: dbfdump [--tsv] TABLE\n", stderr);
  return 2;
}

void AppendEscaped(std::string& line, const std::string& text) {
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u != 0x7F) {
      line += c;
    } else if (c == '\r') {
      line += "\\r";
    } else if (c == '\n') {
      line += "\\n";
    } else if (c == '\t') {
      line += "\\t";
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", u);
      line += buf;
    }
  }
}

void PrintHeader(const dbf::Table& t) {
  std::printf("version      0x%02X\n", t.version());
  std::printf("records      %u\n", t.RecordCount());
  std::printf("header       %u\n", t.header_length());
  std::printf("record       %u\n", t.record_length());
  std::printf("table flags  0x%02X\n", t.table_flags());
  std::printf("backlink     %s\n", t.backlink().c_str());
  if (!t.memo_path().empty()) std::printf("memo         %s\n", t.memo_path().c_str());
  std::printf("fields       %zu\n", t.fields().size());
  int n = 0;
  for (const dbf::Field& f : t.fields()) {
    std::printf("  %3d  %-10s  %c  %3d  %2d%s%s\n", ++n, f.name.c_str(), f.type, f.width,
                f.decimals, f.nullable ? "  nullable" : "", f.binary ? "  binary" : "");
  }
}

void PrintRecords(dbf::Table& t, bool tsv) {
  Value v;
  std::string line;
  const int nfields = static_cast<int>(t.fields().size());
  for (uint32_t r = 1; r <= t.RecordCount(); ++r) {
    std::string_view rec = t.Record(r);
    line.clear();
    if (!tsv) {
      line += std::to_string(r);
      line += dbf::Table::IsDeleted(rec) ? " *" : "  ";
    }
    for (int i = 0; i < nfields; ++i) {
      if (tsv) {
        if (i > 0) line += '\t';
      } else {
        line += ' ';
      }
      t.Get(rec, i, v);
      AppendEscaped(line, v.Debug());
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool tsv = false;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--tsv") {
      tsv = true;
    } else if (!a.empty() && a[0] == '-') {
      return Usage();
    } else if (path == nullptr) {
      path = argv[i];
    } else {
      return Usage();
    }
  }
  if (path == nullptr) return Usage();
  try {
    auto t = dbf::Table::Open(path, dbf::OpenMode::kReadOnly);
    if (!tsv) {
      PrintHeader(*t);
      std::printf("\n");
    }
    PrintRecords(*t, tsv);
  } catch (const velk::engine::Error& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "dbfdump: %s (error %d)\n", e.what(), e.code());
    return 1;
  }
  return 0;
}
