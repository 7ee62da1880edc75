/*
 * Turns the clock's day number into zero-padded text, so 5 March 2024 is stamped 2024/03/05.
 */
#include "output/output_date.h"

#include <cstdio>

#include "frame/program.h"

namespace velk::output {

std::string OutputDate(const frame::Program& p) {
  int year = 0, month = 0, day = 0;
  engine::CalendarDate(p.clock.Today().jd, year, month, day);
  char text[16];
  std::snprintf(text, sizeof text, "%04d/%02d/%02d", year, month, day);
  return text;
}

}  // namespace velk::output
