// Parsing of the operator's date and time text.
#include "src/orb_util/date_parse.h"

#include <cstdio>
#include <ctime>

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
  ptv->tv_sec = DeviceMkTime(&tm);
  ptv->tv_usec = 0;
  return 0;
}

int CalcTimeDiffManual(const char* szText, timeval* ptv) {
  timeval set;
  if (CalcTimeDateToSec(szText, &set) != 0) return -1;
  timeval now;
  plat::GetTimeOfDay(&now);
  ptv->tv_sec = set.tv_sec - now.tv_sec;
  ptv->tv_usec = set.tv_usec - now.tv_usec;
  if (ptv->tv_usec < 0) {
    ptv->tv_usec += 1000000;
    ptv->tv_sec -= 1;
  }
  return 0;
}
