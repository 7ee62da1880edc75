// mkcatalogue: compiles the catalogue sources into a program directory.

#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

#include "engine/error.h"
#include "engine/value/value.h"
#include "tools/mkcatalogue/compile.h"
#include "tools/mkcatalogue/source.h"

#ifndef VELK_VERSION
#define VELK_VERSION "0.0.0"
#endif

namespace {

namespace cat = velk::tools::catalogue;

constexpr const char* kHelp =
    "usage: mkcatalogue --source DIR --out PROGRAMDIR [--datadir DIR] [--version X]\n"
    "                   [--build-date yyyy/mm/dd]\n"
    "\n"
    "Compiles the catalogue sources in DIR (table sources *.csv and systemdb/*.csv with their\n"
    ".tags files, pictures bmp/*.txt) into PROGRAMDIR: systemdb.dbc and its tables, the free\n"
    "tables with their index tags, queries/queries.dbc, queries/temp/ and bmp/*.bmp.\n"
    "\n"
    "PROGRAMDIR is rebuilt whole, except queries/: the saved queries and result tables there and\n"
    "the queries container that registers them are kept as they are (the container is created\n"
    "only when missing). A PROGRAMDIR that is not empty and holds no systemdb.dbc is refused.\n"
    "\n"
    "  --datadir DIR     the data directory the settings point at (stored absolute, ending in the\n"
    "                    path separator); without it the setting is empty and the first start\n"
    "                    asks for the data\n"
    "  --version X       the version the About box shows (default " VELK_VERSION
    ")\n"
    "  --build-date D    the release date the About box shows, yyyy/mm/dd (default today)\n"
    "\n"
    "Exit status: 0 done, 1 a source or the build failed (the message names the table, row and\n"
    "field), 2 bad usage.\n";

int Usage(const std::string& why) {
  std::fprintf(stderr, "mkcatalogue: %s\n(try --help)\n", why.c_str());
  return 2;
}

std::string Today() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y/%m/%d", &tm);
  return buf;
}

bool ValidBuildDate(const std::string& s) {
  if (s.size() != 10 || s[4] != '/' || s[7] != '/') return false;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (s[i] < '0' || s[i] > '9') return false;
  }
  return velk::engine::ValidDate(std::stoi(s.substr(0, 4)), std::stoi(s.substr(5, 2)),
                                 std::stoi(s.substr(8, 2)));
}

}  // namespace

int main(int argc, char** argv) {
  cat::CompileOptions o;
  o.version = VELK_VERSION;
  o.build_date = Today();
  bool have_source = false, have_out = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (i + 1 >= argc) return Usage("missing value after " + std::string(a));
    std::string v = argv[++i];
    if (a == "--source") {
      o.source = v;
      have_source = true;
    } else if (a == "--out") {
      o.out = v;
      have_out = true;
    } else if (a == "--datadir") {
      o.data_dir = v;
    } else if (a == "--version") {
      o.version = v;
    } else if (a == "--build-date") {
      if (!ValidBuildDate(v)) return Usage("--build-date takes a date yyyy/mm/dd, not " + v);
      o.build_date = v;
    } else {
      return Usage("unknown option " + std::string(a));
    }
  }
  if (!have_source || !have_out) return Usage("--source and --out are required");
  try {
    cat::CompileSummary s = cat::CompileCatalogue(o);
    std::printf("mkcatalogue: %d tables, %d rows, %d tags, %d pictures into %s\n", s.tables, s.rows,
                s.tags, s.pictures, o.out.string().c_str());
    return 0;
  } catch (const cat::CompileError& e) {
    std::fprintf(stderr, "mkcatalogue: %s\n", e.what());
  } catch (const cat::SourceError& e) {
    std::fprintf(stderr, "mkcatalogue: %s\n", e.what());
  } catch (const velk::engine::Error& e) {
    std::fprintf(stderr, "mkcatalogue: %s (error %d)\n", e.what(), e.code());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mkcatalogue: %s\n", e.what());
  }
  return 1;
}
