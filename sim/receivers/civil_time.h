// Calendar arithmetic of the receivers (UTC dates and POSIX seconds, on
// 32- and 64-bit builds alike). The board library sits below the device's
// own calendar (src/orb_util), so it keeps the little it needs here.
#pragma once

#include <cstdint>

namespace sim {

// Day number (0 = 1970-01-01) of a date, after the days-from-civil algorithm.
int64_t DaysOfDate(int64_t year, int64_t month, int64_t day);
// POSIX seconds of a UTC date and time.
int64_t UtcSecondsOf(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute, int64_t second);
// The year of a UTC instant (POSIX seconds).
int64_t UtcYearOf(int64_t utc_s);
// Weekday of a day number: 0 Sunday .. 6 Saturday.
int WeekdayOfDay(int64_t day);

}  // namespace sim
