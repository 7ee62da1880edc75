#pragma once
// Names for the cases of parameterised tests. GoogleTest takes letters, digits and underscores in
// a case's name, and CTest shows each case by its name and its printed parameter, so every table
// of cases names its rows (and prints them) by what they test, never by their bytes.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace velk::test {

// `label` with every character other than an ASCII letter or digit turned into '_' ("1+2" is
// "1_2"); "_" for an empty label.
inline std::string CaseName(std::string_view label) {
  std::string out(label);
  for (char& c : out) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum) c = '_';
  }
  return out.empty() ? "_" : out;
}

// The name generator of a table of cases whose type has a PrintTo: each case is named by what
// PrintTo shows of it.
struct NamedByPrintTo {
  template <class T>
  std::string operator()(const ::testing::TestParamInfo<T>& info) const {
    return CaseName(::testing::PrintToString(info.param));
  }
};

}  // namespace velk::test
