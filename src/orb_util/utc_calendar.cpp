// Calendar arithmetic after the well-known days-from-civil algorithm (eras of
// 400 years, years starting on 1 March).
#include "src/orb_util/utc_calendar.h"

#include <limits>

namespace {

constexpr int64_t SECS_PER_DAY = 86400;

// Rounds the quotient toward minus infinity, where C++ division truncates toward zero.
// FloorDiv(-1, 86400) has q = 0, a nonzero remainder and differing signs, so it gives -1.
int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

struct Civil {
  int64_t year;
  int month;  // 1..12
  int day;    // 1..31
};

// Inverse of DaysFromCivil: it moves day 0 to 0000-03-01, then finds the era, the day and year
// within it, and the March-based month.
Civil CivilFromDays(int64_t days) {
  int64_t z = days + 719468;
  int64_t era = FloorDiv(z, 146097);
  int64_t doe = z - era * 146097;                                 // 0..146096
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // 0..399
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);          // 0..365
  int64_t mp = (5 * doy + 2) / 153;                               // 0..11, March first
  Civil c;
  c.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  c.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  c.year = yoe + era * 400 + (c.month <= 2 ? 1 : 0);
  return c;
}

}  // namespace

int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
  // Carries the month into the year first: month 13 of 1970 becomes month 1 of 1971, and month 0
  // becomes month 12 of 1969.
  year += FloorDiv(month - 1, 12);
  month -= 12 * FloorDiv(month - 1, 12);
  // January and February count to the previous March-based year, which puts the leap day last.
  // 1970-01-01 gives y 1969, era 4, doe 135080 and a result of 0.
  int64_t y = month <= 2 ? year - 1 : year;
  int64_t era = FloorDiv(y, 400);
  int64_t yoe = y - era * 400;
  int64_t mp = month > 2 ? month - 3 : month + 9;
  int64_t doy = (153 * mp + 2) / 5;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468 + (day - 1);
}

// Negative days work through FloorDiv: day -5 gives -1 - 7 * -1 = 6, a Saturday.
int WeekdayOfDays(int64_t days) {
  // 1970-01-01 was a Thursday.
  return static_cast<int>(days + 4 - 7 * FloorDiv(days + 4, 7));
}

int64_t UtcYearOf(int64_t t) { return CivilFromDays(FloorDiv(t, SECS_PER_DAY)).year; }

time_t DeviceMkTime(struct tm* tm) {
  int64_t days = DaysFromCivil(static_cast<int64_t>(tm->tm_year) + 1900, static_cast<int64_t>(tm->tm_mon) + 1,
                               tm->tm_mday);
  int64_t secs = days * SECS_PER_DAY + static_cast<int64_t>(tm->tm_hour) * 3600 +
                 static_cast<int64_t>(tm->tm_min) * 60 + tm->tm_sec;
  // Both range checks come before any field is written, so a failure leaves tm as it was.
  if (secs < static_cast<int64_t>(std::numeric_limits<time_t>::min()) ||
      secs > static_cast<int64_t>(std::numeric_limits<time_t>::max())) {
    return static_cast<time_t>(-1);
  }
  // Floor division keeps sec_of_day in 0..86399: secs -1 gives day -1 at 23:59:59.
  int64_t day_number = FloorDiv(secs, SECS_PER_DAY);
  int64_t sec_of_day = secs - day_number * SECS_PER_DAY;
  Civil c = CivilFromDays(day_number);
  if (c.year - 1900 < std::numeric_limits<int>::min() || c.year - 1900 > std::numeric_limits<int>::max()) {
    return static_cast<time_t>(-1);
  }
  tm->tm_year = static_cast<int>(c.year - 1900);
  tm->tm_mon = c.month - 1;
  tm->tm_mday = c.day;
  tm->tm_hour = static_cast<int>(sec_of_day / 3600);
  tm->tm_min = static_cast<int>(sec_of_day / 60 % 60);
  tm->tm_sec = static_cast<int>(sec_of_day % 60);
  tm->tm_wday = WeekdayOfDays(day_number);
  tm->tm_yday = static_cast<int>(day_number - DaysFromCivil(c.year, 1, 1));
  tm->tm_isdst = 0;
  tm->tm_gmtoff = 0;
  tm->tm_zone = "UTC";
  return static_cast<time_t>(secs);
}
