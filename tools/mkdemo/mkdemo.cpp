// mkdemo: writes a synthetic survey data directory consistent with the catalogue.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/error.h"
#include "tools/mkcatalogue/source.h"
#include "tools/mkdemo/generate.h"
#include "tools/mkdemo/model.h"

namespace {

namespace demo = velk::tools::demo;

// Within the catalogue's key widths: a cohort numbers at most 359,999 households in six
// characters (about 2.4 persons each) and 999,999 persons in eight.
constexpr int kMaxPersons = 800000;

constexpr const char* kHelp =
    "usage: mkdemo --catalogue DIR --out DATADIR [--seed N] [--persons N] [--first-year YYYY]\n"
    "              [--last-year YYYY] [--drop TABLE[@YYYY]]... [--incomplete-year YYYY]\n"
    "              [--no-year-folders]\n"
    "\n"
    "Writes synthetic survey data for the catalogue in DIR (a program directory or the catalogue\n"
    "sources): the year-independent tables of tbltable in DATADIR, and one folder YEARyyyy per "
    "year\n"
    "with every year-dependent table. Persons live in households, economic and census families;\n"
    "panels of longitudinal persons start every three years from 1992 and are followed for six\n"
    "years after their first; the years before 1992 hold a cross-sectional sample.\n"
    "The same options give the same bytes.\n"
    "\n"
    "  --seed N             the seed of the data (default 1)\n"
    "  --persons N          persons a year: the sample before 1992 has N, each panel N/2, so that\n"
    "                       two overlapping panels give about N (default 2000, at most 800000)\n"
    "  --first-year YYYY    first data year (default 1990)\n"
    "  --last-year YYYY     last data year (default 2004)\n"
    "  --drop TABLE[@YYYY]  leave out that table: in every year, or in one year only\n"
    "  --incomplete-year Y  leave the last year-dependent table of tbltable out of year Y\n"
    "  --no-year-folders    write no YEARyyyy folders at all\n"
    "\n"
    "The files of the survey tables already in DATADIR, and year folders left empty, are removed\n"
    "first; other files are left alone.\n"
    "Exit status: 0 done, 1 failed, 2 bad usage.\n";

int Usage(const std::string& why) {
  std::fprintf(stderr, "mkdemo: %s\n(try --help)\n", why.c_str());
  return 2;
}

bool ParseInt(const std::string& s, long long lo, long long hi, long long& out) {
  if (s.empty() || s.size() > 18 || s.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  out = std::stoll(s);
  return out >= lo && out <= hi;
}

}  // namespace

int main(int argc, char** argv) {
  demo::GenerateOptions o;
  std::string catalogue;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (a == "--no-year-folders") {
      o.no_year_folders = true;
      continue;
    }
    if (i + 1 >= argc) return Usage("missing value after " + std::string(a));
    std::string v = argv[++i];
    long long n = 0;
    if (a == "--catalogue") {
      catalogue = v;
    } else if (a == "--out") {
      o.out = v;
    } else if (a == "--seed") {
      if (!ParseInt(v, 0, 999999999999999999LL, n)) return Usage("--seed takes a number");
      o.seed = static_cast<uint64_t>(n);
    } else if (a == "--persons") {
      if (!ParseInt(v, 1, kMaxPersons, n)) {
        return Usage("--persons takes a number from 1 to " + std::to_string(kMaxPersons));
      }
      o.persons = static_cast<int>(n);
    } else if (a == "--first-year" || a == "--last-year" || a == "--incomplete-year") {
      if (!ParseInt(v, 1900, 2098, n)) return Usage(std::string(a) + " takes a year 1900-2098");
      (a == "--first-year"  ? o.first_year
       : a == "--last-year" ? o.last_year
                            : o.incomplete_year) = static_cast<int>(n);
    } else if (a == "--drop") {
      demo::Drop d;
      size_t at = v.find('@');
      d.table = v.substr(0, at);
      if (at != std::string::npos) {
        if (!ParseInt(v.substr(at + 1), 1900, 2098, n)) return Usage("--drop TABLE@YYYY");
        d.year = static_cast<int>(n);
      }
      if (d.table.empty()) return Usage("--drop needs a table name");
      o.drops.push_back(d);
    } else {
      return Usage("unknown option " + std::string(a));
    }
  }
  if (catalogue.empty() || o.out.empty()) return Usage("--catalogue and --out are required");
  try {
    auto start = std::chrono::steady_clock::now();
    demo::Model model = demo::LoadModel(catalogue);
    demo::GenerateSummary s = demo::GenerateDemo(model, o);
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("mkdemo: %d persons, %d years, %d files, %llu records into %s (%.1f s)\n",
                s.persons, s.years, s.files, static_cast<unsigned long long>(s.records),
                o.out.string().c_str(), secs);
    return 0;
  } catch (const demo::ModelError& e) {
    std::fprintf(stderr, "mkdemo: %s\n", e.what());
  } catch (const velk::tools::catalogue::SourceError& e) {
    std::fprintf(stderr, "mkdemo: %s\n", e.what());
  } catch (const velk::engine::Error& e) {
    std::fprintf(stderr, "mkdemo: %s (error %d)\n", e.what(), e.code());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mkdemo: %s\n", e.what());
  }
  return 1;
}
