// The device's mktime (UTC) against the C library's timegm.
#include <gtest/gtest.h>

#include <climits>
#include <ctime>

#include "src/orb_util/utc_calendar.h"

namespace {

TEST(UtcCalendarTest, AgreesWithTimegmIncludingCarries) {
  // Field values inside and outside their ranges, over four centuries
  // (a 32-bit time_t only covers 1902..2037).
  const int years = sizeof(time_t) < 8 ? 30 : 400;
  for (int y = 0; y < years; ++y) {
    for (int m = -1; m <= 12; m += 3) {
      for (int d : {0, 1, 15, 29, 31, 32}) {
        struct tm a {};
        a.tm_year = (sizeof(time_t) < 8 ? 93 : -70) + y;
        a.tm_mon = m;
        a.tm_mday = d;
        a.tm_hour = (y * 7) % 30;  // up to 29: hours carry into the next day
        a.tm_min = (y * 13) % 70 - 5;
        a.tm_sec = (d * 11) % 75;
        struct tm b = a;
        time_t expected = timegm(&b);
        ASSERT_EQ(DeviceMkTime(&a), expected) << y << " " << m << " " << d;
        EXPECT_EQ(a.tm_year, b.tm_year);
        EXPECT_EQ(a.tm_mon, b.tm_mon);
        EXPECT_EQ(a.tm_mday, b.tm_mday);
        EXPECT_EQ(a.tm_hour, b.tm_hour);
        EXPECT_EQ(a.tm_min, b.tm_min);
        EXPECT_EQ(a.tm_sec, b.tm_sec);
        EXPECT_EQ(a.tm_wday, b.tm_wday);
        EXPECT_EQ(a.tm_yday, b.tm_yday);
      }
    }
  }
}

TEST(UtcCalendarTest, FailsLikeMktimeWhenTheInstantDoesNotFit) {
  struct tm tm {};
  tm.tm_mday = 1;
  tm.tm_year = sizeof(time_t) < 8 ? 2040 - 1900 : INT_MAX;
  tm.tm_mon = 12;  // carries the year on
  struct tm copy = tm;
  EXPECT_EQ(timegm(&copy), static_cast<time_t>(-1));
  copy = tm;
  EXPECT_EQ(DeviceMkTime(&copy), static_cast<time_t>(-1));
  EXPECT_EQ(copy.tm_year, tm.tm_year);  // left alone
  EXPECT_EQ(copy.tm_mon, 12);
}

TEST(UtcCalendarTest, YearOfAnInstant) {
  const struct {
    time_t t;
    int64_t year;
  } cases[] = {{0, 1970}, {-1, 1969}, {725846400, 1993}, {725846399, 1992}, {2145916799, 2037}, {951782400, 2000}};
  for (const auto& c : cases) EXPECT_EQ(UtcYearOf(c.t), c.year) << c.t;
}

}  // namespace
