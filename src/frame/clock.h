#pragma once
// The clock the program reads the date and time from: the system's, unless a test fixed it. The
// diagnostic dump and every file the program stamps with a date ask Program::clock, never the
// system directly, so that a test can say what the stamp must be.

#include <ctime>
#include <optional>

#include "engine/value/value.h"

namespace velk::frame {

class Clock {
 public:
  // The moment now, in seconds since the epoch.
  std::time_t Now() const;
  // The local calendar date and time now, to the second.
  engine::DateTime LocalNow() const { return LocalDateTime(Now()); }
  engine::Date Today() const { return {LocalNow().jd}; }

  // From now on the clock stands still at `when`; Release lets it run with the system's again.
  void Fix(std::time_t when) { fixed_ = when; }
  void Release() { fixed_.reset(); }

  static engine::DateTime LocalDateTime(std::time_t when);

 private:
  std::optional<std::time_t> fixed_;
};

}  // namespace velk::frame
