// Switching instants of the yearly rules and the offset in force.
//
// All instants are counted in seconds since SEASON_EPOCH as unsigned 32-bit
// numbers, as the tables store them: the start instant in local standard
// time, the end instant in local summer time.
#include "src/orb_util/season_offset.h"

#include "src/orb_util/utc_calendar.h"

namespace {

constexpr uint32_t ANNOUNCE_SECS = 3600;

// Days per month; February has 29 in every year divisible by 4.
constexpr int DAYS_PER_MONTH[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Weekday of a day of the month, carrying days past the month's end as mktime does.
int WeekdayOf(const struct tm& tm, int mday) {
  return WeekdayOfDays(DaysFromCivil(static_cast<int64_t>(tm.tm_year) + 1900, static_cast<int64_t>(tm.tm_mon) + 1, mday));
}

uint32_t SwitchInstant(const struct tm& year_tm, const tstSeasonDate& date) {
  struct tm tm = year_tm;  // each rule is counted in the queried year
  return static_cast<uint32_t>(ConvertDateTime(tm, date) - SEASON_EPOCH);
}

}  // namespace

time_t ConvertDateTime(struct tm& tm, const tstSeasonDate& date) {
  tm.tm_hour = date.wTime / 60;
  tm.tm_min = date.wTime % 60;
  tm.tm_sec = 0;
  tm.tm_mon = date.byMonth - 1;
  int target = date.byWeekday == 7 ? 0 : date.byWeekday;

  if (date.cWeek > 0) {
    int w = WeekdayOf(tm, 1);
    int first = w <= target ? 1 + (target - w) : 1 + (target - w) + 7;
    tm.tm_mday = first + (date.cWeek - 1) * 7;
  } else {
    int last = 0;
    if (tm.tm_mon >= 0 && tm.tm_mon < 12) {
      last = DAYS_PER_MONTH[tm.tm_mon];
      if (tm.tm_mon == 1 && (static_cast<int64_t>(tm.tm_year) + 1900) % 4 == 0) last = 29;
    }
    int w = WeekdayOf(tm, last);
    int lastWanted = w >= target ? last - (w - target) : last - (w - target) - 7;
    tm.tm_mday = lastWanted + (date.cWeek + 1) * 7;
  }

  time_t t = DeviceMkTime(&tm);
  return t == static_cast<time_t>(-1) ? SEASON_EPOCH : t;
}

int CalcSeasonOffset(const tstSeasonEntry& entry, time_t utc, int32_t& offset) {
  // Computed wide: the fields come from a file and may hold anything.
  const int32_t stdSecs = static_cast<int32_t>(static_cast<int64_t>(entry.lStdOffset) * 60);
  const int32_t dstSecs = static_cast<int32_t>((static_cast<int64_t>(entry.lStdOffset) + entry.lShift) * 60);

  if (entry.byType == SEASON_TYPE_NO_DST) {
    offset = stdSecs;
    return 0;
  }
  if (entry.byType != SEASON_TYPE_FIXED_DATES && entry.byType != SEASON_TYPE_YEARLY) {
    offset = 0;
    return -1;
  }

  const uint32_t t = static_cast<uint32_t>(utc - SEASON_EPOCH);
  const uint32_t tStd = t + static_cast<uint32_t>(stdSecs);
  const uint32_t tDst = t + static_cast<uint32_t>(dstSecs);

  uint32_t start = entry.lStart;
  uint32_t end = entry.lEnd;
  if (entry.byType == SEASON_TYPE_YEARLY) {
    struct tm year_tm {};
    year_tm.tm_year = static_cast<int>(UtcYearOf(utc) - 1900);
    year_tm.tm_mday = 1;
    end = SwitchInstant(year_tm, SeasonEndDate(entry));
    start = SwitchInstant(year_tm, SeasonStartDate(entry));
  }

  bool summer = end > start ? (tStd >= start && tDst < end)   // northern rule
                            : (tStd >= start || tDst < end);  // southern rule
  offset = summer ? dstSecs : stdSecs;
  int status = summer ? SEASON_STATUS_SUMMER : 0;

  const uint32_t now = t + static_cast<uint32_t>(offset);
  if ((summer && end - ANNOUNCE_SECS <= now && now < end) || (start - ANNOUNCE_SECS <= now && now < start)) {
    status |= SEASON_STATUS_ANNOUNCE;
  }
  return status;
}
