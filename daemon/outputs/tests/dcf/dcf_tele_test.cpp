// The DCF77 minute coding: the fields, their BCD, the parities, the season
// flags and what the coding leaves in the broken-down time.
#include <gtest/gtest.h>
#include <time.h>

#include <string>

#include "daemon/outputs/dcf_tele.h"
#include "daemon/outputs/tests/dcf/dcf_fixture.h"

namespace {

using dcftest::BcdField;

std::string BitsOf(const uint8_t (&minute)[DCF_MINUTE_SIZE]) {
  std::string bits;
  for (int s = 0; s < 64; ++s) bits += DCFMinuteBit(minute, s) ? '1' : '0';
  return bits;
}

// The broken-down time as the callers pass it (two-digit year), built
// without a time_t so that years past 2038 work on a 32-bit device too.
tm Broken(int year, int month, int day, int hour, int minute) {
  tm broken{};
  broken.tm_year = year - 1900 - (year >= 2000 ? 100 : 0);
  broken.tm_mon = month - 1;
  broken.tm_mday = day;
  broken.tm_hour = hour;
  broken.tm_min = minute;
  broken.tm_wday = WeekdayOfDays(DaysFromCivil(year, month, day));
  return broken;
}

int Ones(const std::string& bits, int first, int last) {
  int n = 0;
  for (int s = first; s <= last; ++s) n += bits[s] == '1';
  return n;
}

TEST(PrepareDCFTele, TuesdaySeventhOfJuly2026At1435InSummerTime) {
  tm t = Broken(2026, 7, 7, 14, 35);
  uint8_t minute[DCF_MINUTE_SIZE];
  PrepareDCFTele(&t, DCF_FLAG_SUMMER, minute);
  const std::string bits = BitsOf(minute);
  EXPECT_EQ(bits.substr(0, 16), "0000000000000000");
  EXPECT_EQ(bits.substr(16, 5), "01001");      // no announcement, summer 1 0, no leap, start of time
  EXPECT_EQ(bits.substr(21, 8), "10101100");   // minute 35, parity 0
  EXPECT_EQ(bits.substr(29, 7), "0010100");    // hour 14, parity 0
  EXPECT_EQ(bits.substr(36, 6), "111000");     // day 07
  EXPECT_EQ(bits.substr(42, 3), "010");        // Tuesday = 2
  EXPECT_EQ(bits.substr(45, 5), "11100");      // month 07
  EXPECT_EQ(bits.substr(50, 8), "01100100");   // year 26
  EXPECT_EQ(bits[58], '0');                    // 3 + 1 + 3 + 3 ones: even
  EXPECT_EQ(bits.substr(59), "00000");
  // The broken-down time is left in BCD, month 1-12, weekday 1-7.
  EXPECT_EQ(t.tm_min, 0x35);
  EXPECT_EQ(t.tm_hour, 0x14);
  EXPECT_EQ(t.tm_mday, 0x07);
  EXPECT_EQ(t.tm_mon, 0x07);
  EXPECT_EQ(t.tm_year, 0x26);
  EXPECT_EQ(t.tm_wday, 2);
}

TEST(PrepareDCFTele, FieldsParitiesAndFlags) {
  struct Case {
    int year, month, day, hour, minute;
    uint8_t flags;
    int weekday;  // 1 Monday .. 7 Sunday
  };
  const Case cases[] = {
      {2026, 3, 29, 3, 0, DCF_FLAG_SUMMER | DCF_FLAG_ANNOUNCE, 7},  // a Sunday
      {2000, 1, 1, 0, 0, 0, 6},                                     // year 00, a Saturday
      {2099, 12, 31, 23, 59, DCF_FLAG_LEAP, 4},                     // year 99, odd hour parity
      {2026, 10, 25, 2, 1, DCF_FLAG_ANNOUNCE, 7},                   // odd minute parity
      {2031, 11, 17, 19, 47, DCF_FLAG_SUMMER | DCF_FLAG_LEAP, 1},   // a Monday
      {2038, 1, 19, 3, 14, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day) + " " +
                 std::to_string(c.hour) + ":" + std::to_string(c.minute));
    tm t = Broken(c.year, c.month, c.day, c.hour, c.minute);
    uint8_t minute[DCF_MINUTE_SIZE];
    PrepareDCFTele(&t, c.flags, minute);
    const std::string bits = BitsOf(minute);
    EXPECT_EQ(Ones(bits, 0, 15), 0);
    EXPECT_EQ(bits[16] == '1', (c.flags & DCF_FLAG_ANNOUNCE) != 0);
    EXPECT_EQ(bits[17] == '1', (c.flags & DCF_FLAG_SUMMER) != 0);
    EXPECT_EQ(bits[18] == '1', (c.flags & DCF_FLAG_SUMMER) == 0);
    EXPECT_EQ(bits[19] == '1', (c.flags & DCF_FLAG_LEAP) != 0);
    EXPECT_EQ(bits[20], '1');
    EXPECT_EQ(BcdField(bits, 21, 7), c.minute);
    EXPECT_EQ(BcdField(bits, 29, 6), c.hour);
    EXPECT_EQ(BcdField(bits, 36, 6), c.day);
    EXPECT_EQ(BcdField(bits, 42, 3), c.weekday);
    EXPECT_EQ(BcdField(bits, 45, 5), c.month);
    EXPECT_EQ(BcdField(bits, 50, 8), c.year % 100);
    EXPECT_EQ(Ones(bits, 21, 28) % 2, 0);
    EXPECT_EQ(Ones(bits, 29, 35) % 2, 0);
    EXPECT_EQ(Ones(bits, 36, 58) % 2, 0);
    EXPECT_EQ(Ones(bits, 59, 63), 0);
  }
}

TEST(PrepareDCFTele, OddGroupsGetTheirParityBit) {
  tm t = Broken(2099, 12, 31, 23, 1);  // minute 01, hour 23, date 31 Thu 12 99
  uint8_t minute[DCF_MINUTE_SIZE];
  PrepareDCFTele(&t, 0, minute);
  const std::string bits = BitsOf(minute);
  EXPECT_EQ(bits[28], '1');  // one 1 in the minute
  EXPECT_EQ(bits[35], '1');  // three in the hour
  // Day 31: 3, Thursday 4: 1, month 12: 2, year 99: 4 -> 10, even.
  EXPECT_EQ(bits[58], '0');
  tm u = Broken(2026, 7, 1, 0, 0);  // day 01: 1, Wednesday 3: 2, month 07: 3, year 26: 3 -> 9
  PrepareDCFTele(&u, 0, minute);
  EXPECT_EQ(BitsOf(minute)[58], '1');
}

TEST(PrepareDCFTele, YearOfTheCenturyEvenWhenTheCallerLeftItAbove99) {
  tm t = Broken(2026, 7, 7, 14, 35);
  t.tm_year = 126;
  uint8_t minute[DCF_MINUTE_SIZE];
  PrepareDCFTele(&t, 0, minute);
  EXPECT_EQ(BcdField(BitsOf(minute), 50, 8), 26);
  EXPECT_EQ(t.tm_year, 0x26);
}

}  // namespace
