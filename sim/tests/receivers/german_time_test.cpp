// German legal time as the DCF77 transmitter sends it.
#include <gtest/gtest.h>

#include "sim/receivers/civil_time.h"
#include "sim/receivers/german_time.h"

namespace sim {
namespace {

// The cases straddle the switches at 01:00 UTC; 24 March 2024 is a Sunday but not the last one in
// March, so it stays winter.
TEST(GermanTimeTest, SummerTimeByTheEuRule) {
  struct Case {
    int64_t year, month, day, hour, minute, second;
    bool summer;
  } cases[] = {
      {2025, 1, 15, 12, 0, 0, false},  {2025, 3, 30, 0, 59, 59, false}, {2025, 3, 30, 1, 0, 0, true},
      {2025, 7, 1, 12, 0, 0, true},    {2025, 10, 26, 0, 59, 59, true}, {2025, 10, 26, 1, 0, 0, false},
      {2024, 3, 31, 0, 59, 59, false}, {2024, 3, 31, 1, 0, 0, true},    {2024, 3, 24, 1, 0, 0, false},
      {2100, 3, 28, 1, 0, 0, true},    {2100, 3, 21, 1, 0, 0, false},   {2040, 10, 28, 1, 0, 0, false},
      {2040, 10, 28, 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    const int64_t utc = UtcSecondsOf(c.year, c.month, c.day, c.hour, c.minute, c.second);
    EXPECT_EQ(GermanSummerTime(utc), c.summer) << c.year << "-" << c.month << "-" << c.day << " " << c.hour;
    // German local time is UTC plus 7200 s in summer, 3600 s otherwise.
    EXPECT_EQ(GermanLocalTime(utc) - utc, c.summer ? 7200 : 3600);
  }
}

TEST(GermanTimeTest, CalendarAgreesWithKnownDays) {
  EXPECT_EQ(UtcSecondsOf(1970, 1, 1, 0, 0, 0), 0);
  // That instant is exactly 2^31 seconds after the epoch.
  EXPECT_EQ(UtcSecondsOf(2038, 1, 19, 3, 14, 8), 2147483648ll);  // beyond a 32-bit time_t
  EXPECT_EQ(UtcYearOf(UtcSecondsOf(2024, 12, 31, 23, 59, 59)), 2024);
  EXPECT_EQ(UtcYearOf(UtcSecondsOf(2025, 1, 1, 0, 0, 0)), 2025);
  // WeekdayOfDay counts Sunday as 0.
  EXPECT_EQ(WeekdayOfDay(DaysOfDate(2025, 3, 30)), 0);  // a Sunday
  // From 1 June 2025 the result is the October change at 01:00 UTC.
  EXPECT_EQ(GermanSeasonChange(UtcSecondsOf(2025, 6, 1, 0, 0, 0), false), UtcSecondsOf(2025, 10, 26, 1, 0, 0));
}

}  // namespace
}  // namespace sim
