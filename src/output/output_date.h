#pragma once
// Today's date as the output files stamp it. Every writer takes the date through OutputDate, so a
// test can fix it.

#include <optional>
#include <string>

namespace velk::output {

// Today's date as yyyy/mm/dd (local time), or the fixed date while one is set.
std::string OutputDate();

// Fixes the date OutputDate gives (yyyy/mm/dd) until the object goes out of scope. For tests.
class FixedOutputDate {
 public:
  explicit FixedOutputDate(std::string date);
  ~FixedOutputDate();
  FixedOutputDate(const FixedOutputDate&) = delete;
  FixedOutputDate& operator=(const FixedOutputDate&) = delete;

 private:
  std::optional<std::string> before_;
};

}  // namespace velk::output
