// Parsing of the operator's date and time text.
#include "src/orb_util/date_parse.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <limits>

#include "platform/clock.h"
#include "src/orb_util/utc_calendar.h"

namespace {

constexpr unsigned YEAR_PIVOT = 93;  // 93..99 are 1993..1999, 0..92 are 2000..2092

}  // namespace

int CalcTimeDateToSec(const char* szText, timeval* ptv) {
  unsigned hour = 0, minute = 0, second = 0, day = 0, month = 0, year = 0;
  if (std::sscanf(szText, "%u:%u:%u %u.%u.%u", &hour, &minute, &second, &day, &month, &year) < 6) return -1;
  if (second >= 60 || minute >= 60 || hour > 23 || day < 1 || day > 31 || month < 1 || month > 12) return -1;

  struct tm tm {};
  tm.tm_sec = static_cast<int>(second);
  tm.tm_min = static_cast<int>(minute);
  tm.tm_hour = static_cast<int>(hour);
  tm.tm_mday = static_cast<int>(day);
  tm.tm_mon = static_cast<int>(month - 1);
  // tm_year counts from 1900; large numbers wrap as the device's int arithmetic does.
  tm.tm_year = static_cast<int>(year < YEAR_PIVOT ? year + 100 : year);
  const time_t t = DeviceMkTime(&tm);
  // A date the device's time_t cannot hold (2038 and later on a 32-bit
  // device) is refused rather than taken as 1969.
  if (t == static_cast<time_t>(-1)) return -1;
  ptv->tv_sec = t;
  ptv->tv_usec = 0;
  return 0;
}

int CalcTimeDiffManual(const char* szText, timeval* ptv) {
  timeval set;
  if (CalcTimeDateToSec(szText, &set) != 0) return -1;
  timeval now;
  plat::GetTimeOfDay(&now);
  int64_t usecs = static_cast<int64_t>(set.tv_usec) - now.tv_usec;
  const int64_t borrow = usecs < 0 ? 1 : 0;
  usecs += borrow * 1000000;
  // Only a clock far outside the texts' years gives a difference that a
  // time_t cannot hold.
  int64_t secs = 0;
  if (__builtin_sub_overflow(static_cast<int64_t>(set.tv_sec), static_cast<int64_t>(now.tv_sec), &secs) ||
      __builtin_sub_overflow(secs, borrow, &secs) || secs < std::numeric_limits<time_t>::min() ||
      secs > std::numeric_limits<time_t>::max()) {
    return -1;
  }
  ptv->tv_sec = static_cast<time_t>(secs);
  ptv->tv_usec = static_cast<suseconds_t>(usecs);
  return 0;
}
