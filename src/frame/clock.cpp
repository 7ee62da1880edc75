#include "frame/clock.h"

namespace velk::frame {

std::time_t Clock::Now() const { return fixed_ ? *fixed_ : std::time(nullptr); }

engine::DateTime Clock::LocalDateTime(std::time_t when) {
  std::tm tm{};
  localtime_r(&when, &tm);
  return {.jd = engine::JulianDay(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday),
          .ms = ((tm.tm_hour * 60 + tm.tm_min) * 60 + tm.tm_sec) * 1000};
}

}  // namespace velk::frame
