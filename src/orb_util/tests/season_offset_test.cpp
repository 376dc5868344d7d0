// Offsets and switching instants of single season entries.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "src/orb_util/season_offset.h"
#include "src/orb_util/tests/season_entry_util.h"
#include "src/orb_util/utc_calendar.h"

namespace {

time_t Utc(int year, int month, int day, int hour, int minute, int second) {
  return static_cast<time_t>(DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second);
}

using seasontest::YearlyEntry;

// Central Europe: last Sunday of March 02:00 standard time to last Sunday of
// October 03:00 summer time.
const tstSeasonEntry kCentralEurope = YearlyEntry(60, 60, {3, -1, 0, 120}, {10, -1, 0, 180});
// New Zealand: last Sunday of September 02:00 to first Sunday of April 03:00.
const tstSeasonEntry kNewZealand = YearlyEntry(720, 60, {9, -1, 0, 120}, {4, 1, 0, 180});

struct OffsetCase {
  const char* what;
  const tstSeasonEntry* entry;
  time_t utc;
  int32_t offset;
  int status;
};

TEST(SeasonOffsetTest, SwitchesAndAnnouncementsOfYearlyRules) {
  // 2024: summer time in Central Europe from 31 March 01:00 UTC to 27 October 01:00 UTC;
  // in New Zealand until 6 April 14:00 UTC and again from 28 September 14:00 UTC.
  const OffsetCase cases[] = {
      {"winter, far from a switch", &kCentralEurope, Utc(2024, 1, 15, 12, 0, 0), 3600, 0},
      {"just before the announcement hour", &kCentralEurope, Utc(2024, 3, 30, 23, 59, 59), 3600, 0},
      {"first second of the announcement hour", &kCentralEurope, Utc(2024, 3, 31, 0, 0, 0), 3600, 1},
      {"last second of standard time", &kCentralEurope, Utc(2024, 3, 31, 0, 59, 59), 3600, 1},
      {"first second of summer time", &kCentralEurope, Utc(2024, 3, 31, 1, 0, 0), 7200, 2},
      {"summer", &kCentralEurope, Utc(2024, 7, 1, 12, 0, 0), 7200, 2},
      {"before the hour ahead of the end", &kCentralEurope, Utc(2024, 10, 26, 23, 59, 59), 7200, 2},
      {"hour ahead of the end", &kCentralEurope, Utc(2024, 10, 27, 0, 0, 0), 7200, 3},
      {"last second of summer time", &kCentralEurope, Utc(2024, 10, 27, 0, 59, 59), 7200, 3},
      {"end instant", &kCentralEurope, Utc(2024, 10, 27, 1, 0, 0), 3600, 0},
      {"December", &kCentralEurope, Utc(2024, 12, 31, 23, 0, 0), 3600, 0},
      {"southern summer after new year", &kNewZealand, Utc(2024, 1, 10, 0, 0, 0), 46800, 2},
      {"southern hour ahead of the end", &kNewZealand, Utc(2024, 4, 6, 13, 30, 0), 46800, 3},
      {"southern end instant", &kNewZealand, Utc(2024, 4, 6, 14, 0, 0), 43200, 0},
      {"southern winter", &kNewZealand, Utc(2024, 7, 1, 0, 0, 0), 43200, 0},
      {"southern hour ahead of the start", &kNewZealand, Utc(2024, 9, 28, 13, 0, 0), 43200, 1},
      {"southern start instant", &kNewZealand, Utc(2024, 9, 28, 14, 0, 0), 46800, 2},
      {"southern summer before new year", &kNewZealand, Utc(2024, 12, 31, 23, 0, 0), 46800, 2},
  };
  for (const OffsetCase& c : cases) {
    int32_t offset = -12345;
    EXPECT_EQ(CalcSeasonOffset(*c.entry, c.utc, offset), c.status) << c.what;
    EXPECT_EQ(offset, c.offset) << c.what;
  }
}

TEST(SeasonOffsetTest, FixedInstantsAndOtherTypes) {
  tstSeasonEntry fixed;
  std::memset(&fixed, 0, sizeof(fixed));
  fixed.byType = SEASON_TYPE_FIXED_DATES;
  fixed.lStdOffset = -300;
  fixed.lShift = 60;
  // Start 2030-03-10 02:00 local standard time, end 2030-11-03 02:00 local summer time.
  fixed.lStart = static_cast<uint32_t>(Utc(2030, 3, 10, 2, 0, 0) - SEASON_EPOCH);
  fixed.lEnd = static_cast<uint32_t>(Utc(2030, 11, 3, 2, 0, 0) - SEASON_EPOCH);

  int32_t offset = 0;
  EXPECT_EQ(CalcSeasonOffset(fixed, Utc(2030, 3, 10, 6, 59, 59), offset), 1);
  EXPECT_EQ(offset, -18000);
  EXPECT_EQ(CalcSeasonOffset(fixed, Utc(2030, 3, 10, 7, 0, 0), offset), 2);
  EXPECT_EQ(offset, -14400);
  EXPECT_EQ(CalcSeasonOffset(fixed, Utc(2030, 11, 3, 5, 30, 0), offset), 3);
  EXPECT_EQ(CalcSeasonOffset(fixed, Utc(2030, 11, 3, 6, 0, 0), offset), 0);
  EXPECT_EQ(offset, -18000);

  tstSeasonEntry plain = fixed;
  plain.byType = SEASON_TYPE_NO_DST;
  plain.lStdOffset = 345;  // +05:45, never summer time whatever the rule fields hold
  EXPECT_EQ(CalcSeasonOffset(plain, Utc(2030, 7, 1, 0, 0, 0), offset), 0);
  EXPECT_EQ(offset, 20700);

  for (uint8_t type : {SEASON_TYPE_EMPTY, uint8_t{3}, uint8_t{4}, uint8_t{6}, uint8_t{255}}) {
    tstSeasonEntry other = fixed;
    other.byType = type;
    offset = 999;
    EXPECT_EQ(CalcSeasonOffset(other, Utc(2030, 7, 1, 0, 0, 0), offset), -1) << int(type);
    EXPECT_EQ(offset, 0) << int(type);
  }
}

struct RuleCase {
  const char* what;
  int year;
  tstSeasonDate date;
  time_t expected;
};

TEST(SeasonOffsetTest, ConvertDateTimeFindsTheRulesDay) {
  const RuleCase cases[] = {
      {"last Sunday when the last day is a Sunday", 2024, {3, -1, 0, 120}, Utc(2024, 3, 31, 2, 0, 0)},
      {"weekday 7 is Sunday", 2024, {3, -1, 7, 120}, Utc(2024, 3, 31, 2, 0, 0)},
      {"last Thursday before a Sunday month end", 2024, {3, -1, 4, 0}, Utc(2024, 3, 28, 0, 0, 0)},
      {"second to last Sunday", 2024, {3, -2, 0, 60}, Utc(2024, 3, 24, 1, 0, 0)},
      {"first Sunday when day 1 is a Sunday", 2024, {9, 1, 0, 0}, Utc(2024, 9, 1, 0, 0, 0)},
      {"first Saturday after a Sunday day 1", 2024, {9, 1, 6, 0}, Utc(2024, 9, 7, 0, 0, 0)},
      {"second Sunday of March", 2024, {3, 2, 0, 120}, Utc(2024, 3, 10, 2, 0, 0)},
      {"fourth Thursday at 26:00 is the Friday", 2024, {3, 4, 4, 26 * 60}, Utc(2024, 3, 29, 2, 0, 0)},
      {"minutes of the time of day", 2024, {10, 1, 0, 165}, Utc(2024, 10, 6, 2, 45, 0)},
      {"week 0 is one week after the last", 2024, {10, 0, 0, 0}, Utc(2024, 11, 3, 0, 0, 0)},
      {"leap February, last Thursday", 2024, {2, -1, 4, 0}, Utc(2024, 2, 29, 0, 0, 0)},
      // 2100 is no leap year, but February counts 29 days here: "29 February"
      // is 1 March, a Monday, and that is the last Monday found.
      {"February 2100 has 29 days", 2100, {2, -1, 1, 0}, Utc(2100, 3, 1, 0, 0, 0)},
      {"last Sunday of February 2100", 2100, {2, -1, 0, 0}, Utc(2100, 2, 28, 0, 0, 0)},
  };
  for (const RuleCase& c : cases) {
    if (sizeof(time_t) < 8 && c.year >= 2038) continue;  // beyond a 32-bit time_t
    struct tm tm {};
    tm.tm_year = c.year - 1900;
    EXPECT_EQ(ConvertDateTime(tm, c.date), c.expected) << c.what;
  }
}

TEST(SeasonOffsetTest, UnrepresentableSwitchCountsAsTheEpoch) {
  // One week after the last Sunday of December of the last year a tm can
  // hold: the date carries into a year no tm holds.
  struct tm tm {};
  tm.tm_year = INT_MAX;
  EXPECT_EQ(ConvertDateTime(tm, tstSeasonDate{12, 0, 0, 120}), SEASON_EPOCH);
  if (sizeof(time_t) < 8) {
    tm = {};
    tm.tm_year = 2038 - 1900;  // after 19 January 2038 a 32-bit time_t overflows
    EXPECT_EQ(ConvertDateTime(tm, tstSeasonDate{3, -1, 0, 120}), SEASON_EPOCH);
  }
}

}  // namespace
