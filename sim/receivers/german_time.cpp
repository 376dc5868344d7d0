// German legal time.
#include "sim/receivers/german_time.h"

#include "sim/receivers/civil_time.h"

namespace sim {

namespace {

// 01:00 UTC on the last Sunday of the month.
int64_t LastSundayOneUtc(int64_t year, int64_t month) {
  // The day before the first of the following month is this month's last day; December wraps to
  // January of the next year.
  const int64_t last_day = DaysOfDate(month == 12 ? year + 1 : year, month == 12 ? 1 : month + 1, 1) - 1;
  // Steps back WeekdayOfDay(last_day) days from the last day and takes 01:00 UTC, passing the day
  // as an offset from 1970-01-01.
  return UtcSecondsOf(1970, 1, 1 + last_day - WeekdayOfDay(last_day), 1, 0, 0);
}

}  // namespace

int64_t GermanSeasonChange(int64_t utc_s, bool summer) {
  return LastSundayOneUtc(UtcYearOf(utc_s), summer ? 3 : 10);
}

bool GermanSummerTime(int64_t utc_s) {
  // Half-open: the spring change instant is already summer time, the autumn one is standard time
  // again; both changes are taken in utc_s's year.
  return utc_s >= GermanSeasonChange(utc_s, true) && utc_s < GermanSeasonChange(utc_s, false);
}

int64_t GermanLocalTime(int64_t utc_s) {
  return utc_s + kCetOffsetS + (GermanSummerTime(utc_s) ? kSummerShiftS : 0);
}

}  // namespace sim
