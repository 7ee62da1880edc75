#include "output/output_date.h"

#include <ctime>

namespace velk::output {
namespace {

std::optional<std::string>& Fixed() {
  static std::optional<std::string> fixed;
  return fixed;
}

}  // namespace

std::string OutputDate() {
  if (Fixed()) return *Fixed();
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y/%m/%d", &local);
  return buf;
}

FixedOutputDate::FixedOutputDate(std::string date) : before_(Fixed()) { Fixed() = std::move(date); }

FixedOutputDate::~FixedOutputDate() { Fixed() = before_; }

}  // namespace velk::output
