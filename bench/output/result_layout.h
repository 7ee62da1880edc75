#pragma once
// The output benchmarks' result table: a person query's result of 25 catalogue variables (ten
// coded characters, two dates, twelve numerics and a decimal) between the person key and the
// weight column, with the codes of the shipped catalogue, its reserved codes and not-applicable
// values in the proportions a survey year shows.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace velk::bench {

struct ResultColumn {
  const char* name;
  char type;  // 'C' or 'N'
  int width;
  int decimals;
  // 'k' the person key, 'c' a coded character, 'd' a date yyyymmdd, 'n' a number, 'w' the weight
  char kind;
  // Coded characters: the catalogue's codes, the last a reserved one. Numbers: the valid range.
  std::vector<std::string> codes;
  int64_t low = 0, high = 0;
  std::vector<int64_t> reserved;  // numbers: the reserved codes
};

inline ResultColumn Coded(const char* name, int width, std::vector<std::string> codes) {
  return {name, 'C', width, 0, 'c', std::move(codes), 0, 0, {}};
}
inline ResultColumn Dated(const char* name) { return {name, 'C', 8, 0, 'd', {}, 0, 0, {}}; }
inline ResultColumn Amount(const char* name, int width, int decimals, int64_t low, int64_t high,
                           std::vector<int64_t> reserved) {
  return {name, 'N', width, decimals, 'n', {}, low, high, std::move(reserved)};
}

inline const std::vector<ResultColumn>& ResultLayout() {
  static const std::vector<ResultColumn> kColumns = {
      {"personid", 'C', 8, 0, 'k', {}, 0, 0, {}},
      Coded("sex26", 1, {"1", "2", "9"}),
      Coded("marst26", 1, {"1", "2", "3", "4", "5", "6", "9"}),
      Coded("agegr26", 2, {"01", "02", "03", "04", "05", "06", "07", "99"}),
      Coded("region26", 2, {"01", "02", "03", "04", "05", "99"}),
      Coded("urban26", 1, {"1", "2", "9"}),
      Coded("immig26", 1, {"1", "2", "8", "9"}),
      Coded("lfsta28", 1, {"1", "2", "3", "4", "9"}),
      Coded("ftpt28", 1, {"1", "2", "3", "9"}),
      Coded("indus29", 2, {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11", "99"}),
      Coded("occup29", 2, {"01", "02", "03", "04", "05", "06", "07", "08", "09", "99"}),
      Dated("intvdt99"),
      Dated("jbstd29"),
      Amount("age26", 3, 0, 0, 120, {998, 999}),
      Amount("yrimm26", 4, 0, 1900, 2099, {9998, 9999}),
      Amount("nbkid26", 2, 0, 0, 20, {98, 99}),
      Amount("bthyr21", 4, 0, 1880, 2099, {}),
      Amount("efinc23", 8, 0, 0, 9999990, {99999998, 99999999}),
      Amount("income25", 8, 0, 0, 9999990, {99999998, 99999999}),
      Amount("wkswk28", 2, 0, 0, 52, {97, 98, 99}),
      Amount("hrswk28", 4, 0, 0, 5000, {9998, 9999}),
      Amount("jbten29", 3, 0, 0, 600, {998, 999}),
      Amount("earnj29", 8, 0, 0, 9999990, {99999998, 99999999}),
      Amount("shcst25", 6, 0, 0, 99990, {999998, 999999}),
      Amount("hhsiz25", 2, 0, 0, 20, {98, 99}),
      Amount("hrwge29", 7, 2, 0, 50000, {}),  // hundredths: 0.00 to 500.00
      {"aicswt26", 'N', 10, 4, 'w', {}, 0, 0, {}},
  };
  return kColumns;
}

}  // namespace velk::bench
