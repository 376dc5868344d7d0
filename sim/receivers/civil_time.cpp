// Calendar arithmetic of the receivers.
#include "sim/receivers/civil_time.h"

#include "sim/clock/clock_state.h"

namespace sim {

namespace {
// Converts UTC calendar dates to day numbers and POSIX seconds counted from 1970-01-01, and back
// to years. FloorDiv keeps dates before 1970 right.
constexpr int64_t kSecsPerDay = 86400;
}  // namespace

int64_t DaysOfDate(int64_t year, int64_t month, int64_t day) {
  int64_t y = month <= 2 ? year - 1 : year;
  int64_t era = FloorDiv(y, 400);
  int64_t yoe = y - era * 400;
  // Years start in March here; for example, 1970-01-01 gives y 1969, yoe 369 and doy 306, and the
  // sum comes to 719468, so the day number is 0.
  int64_t doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
}

int64_t UtcSecondsOf(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute, int64_t second) {
  return DaysOfDate(year, month, day) * kSecsPerDay + hour * 3600 + minute * 60 + second;
}

int64_t UtcYearOf(int64_t utc_s) {
  int64_t days = FloorDiv(utc_s, kSecsPerDay);
  // An estimate from the mean Gregorian year, corrected by the two loops to the year whose January
  // 1 is at or before the day.
  int64_t year = 1970 + FloorDiv(days * 400, 146097);
  while (DaysOfDate(year + 1, 1, 1) <= days) ++year;
  while (DaysOfDate(year, 1, 1) > days) --year;
  return year;
}

int WeekdayOfDay(int64_t day) {
  return static_cast<int>(day + 4 - 7 * FloorDiv(day + 4, 7));  // 1970-01-01 was a Thursday
}

}  // namespace sim
