// Switching instants of the yearly rules and the offset in force.
//
// The tables count their instants in seconds since SEASON_EPOCH as unsigned
// 32-bit numbers: the start instant in local standard time, the end instant
// in local summer time. The comparisons here are made in signed 64-bit Unix
// seconds, which give the same answers for every instant the tables can
// name and stay right before 1993 and after 2129; whatever does not fit even
// 64 bits (instants within a day of the ends of a 64-bit time_t, absurd
// offsets) is reported as not representable.
#include "src/orb_util/season_offset.h"

#include <limits>

#include "src/orb_util/utc_calendar.h"

namespace {

constexpr int64_t ANNOUNCE_SECS = 3600;
constexpr int64_t SECS_PER_DAY = 86400;

// Days per month; February has 29 in every year divisible by 4.
constexpr int DAYS_PER_MONTH[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Day of the month on which the rule falls in `year`. It may lie past the
// month's end (week 0, a time of day past midnight is added later) and then
// carries into the next month as mktime carries it.
int RuleDay(int64_t year, const tstSeasonDate& date) {
  const int month = date.byMonth;
  const int target = date.byWeekday == 7 ? 0 : date.byWeekday;
  if (date.cWeek > 0) {
    const int w = WeekdayOfDays(DaysFromCivil(year, month, 1));
    const int first = w <= target ? 1 + (target - w) : 1 + (target - w) + 7;
    return first + (date.cWeek - 1) * 7;
  }
  int last = 0;
  if (month >= 1 && month <= 12) {
    last = DAYS_PER_MONTH[month - 1];
    if (month == 2 && year % 4 == 0) last = 29;
  }
  const int w = WeekdayOfDays(DaysFromCivil(year, month, last));
  const int lastWanted = w >= target ? last - (w - target) : last - (w - target) - 7;
  return lastWanted + (date.cWeek + 1) * 7;
}

// The instant (Unix seconds, the rule's wall-clock time counted as UTC) at
// which the rule switches in `year`; false when it does not fit 64 bits.
bool SwitchInstant(int64_t year, const tstSeasonDate& date, int64_t* instant) {
  const int64_t days = DaysFromCivil(year, date.byMonth, RuleDay(year, date));
  int64_t secs = 0;
  return !__builtin_mul_overflow(days, SECS_PER_DAY, &secs) &&
         !__builtin_add_overflow(secs, static_cast<int64_t>(date.wTime) * 60, instant);
}

bool FitsInt32(int64_t value) {
  return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

// now lies in the hour before `instant`: instant - 3600 <= now < instant.
bool DueWithinAnHour(int64_t now, int64_t instant) {
  // The difference of two int64 of which the second is larger fits uint64.
  return now < instant && static_cast<uint64_t>(instant) - static_cast<uint64_t>(now) <= ANNOUNCE_SECS;
}

int NotRepresentable(int32_t& offset) {
  offset = 0;
  return -1;
}

}  // namespace

time_t ConvertDateTime(struct tm& tm, const tstSeasonDate& date) {
  tm.tm_hour = date.wTime / 60;
  tm.tm_min = date.wTime % 60;
  tm.tm_sec = 0;
  tm.tm_mon = date.byMonth - 1;
  tm.tm_mday = RuleDay(static_cast<int64_t>(tm.tm_year) + 1900, date);
  const time_t t = DeviceMkTime(&tm);
  return t == static_cast<time_t>(-1) ? SEASON_EPOCH : t;
}

int CalcSeasonOffset(const tstSeasonEntry& entry, time_t utc, int32_t& offset) {
  // Computed wide: the fields come from a file and may hold anything.
  const int64_t stdSecs = static_cast<int64_t>(entry.lStdOffset) * 60;
  const int64_t dstSecs = (static_cast<int64_t>(entry.lStdOffset) + entry.lShift) * 60;

  if (entry.byType == SEASON_TYPE_NO_DST) {
    if (!FitsInt32(stdSecs)) return NotRepresentable(offset);
    offset = static_cast<int32_t>(stdSecs);
    return 0;
  }
  if (entry.byType != SEASON_TYPE_FIXED_DATES && entry.byType != SEASON_TYPE_YEARLY) {
    offset = 0;
    return -1;
  }
  if (!FitsInt32(stdSecs) || !FitsInt32(dstSecs)) return NotRepresentable(offset);

  int64_t tStd = 0;  // local standard time
  int64_t tDst = 0;  // local summer time
  if (__builtin_add_overflow(static_cast<int64_t>(utc), stdSecs, &tStd) ||
      __builtin_add_overflow(static_cast<int64_t>(utc), dstSecs, &tDst)) {
    return NotRepresentable(offset);
  }

  int64_t start = static_cast<int64_t>(SEASON_EPOCH) + entry.lStart;
  int64_t end = static_cast<int64_t>(SEASON_EPOCH) + entry.lEnd;
  if (entry.byType == SEASON_TYPE_YEARLY) {
    // Both rules are counted in the UTC year of the instant.
    const int64_t year = UtcYearOf(utc);
    if (!SwitchInstant(year, SeasonEndDate(entry), &end) || !SwitchInstant(year, SeasonStartDate(entry), &start)) {
      return NotRepresentable(offset);
    }
  }

  const bool summer = end > start ? (tStd >= start && tDst < end)   // northern rule
                                  : (tStd >= start || tDst < end);  // southern rule
  offset = static_cast<int32_t>(summer ? dstSecs : stdSecs);
  int status = summer ? SEASON_STATUS_SUMMER : 0;

  const int64_t now = summer ? tDst : tStd;
  if ((summer && DueWithinAnHour(now, end)) || DueWithinAnHour(now, start)) status |= SEASON_STATUS_ANNOUNCE;
  return status;
}
