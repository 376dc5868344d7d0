// TZ rule strings: parsing and conversion into season entries.
#include <gtest/gtest.h>

#include "tools/seasongen/posix_tz.h"
#include "tools/seasongen/season_convert.h"

namespace seasongen {
namespace {

TEST(PosixTzTest, ParsesTheForms) {
  PosixTz tz;
  std::string error;
  // POSIX offsets count west of UTC, so "-1" yields std_utoff +3600.
  ASSERT_TRUE(ParsePosixTz("CET-1CEST,M3.5.0,M10.5.0/3", &tz, &error)) << error;
  EXPECT_EQ(tz.std_name, "CET");
  EXPECT_EQ(tz.std_utoff, 3600);
  EXPECT_TRUE(tz.has_dst);
  EXPECT_EQ(tz.dst_utoff, 7200);  // one hour ahead when not given
  EXPECT_EQ(tz.start.month, 3);
  EXPECT_EQ(tz.start.week, 5);
  // M3.5.0 is week 5, meaning the last Sunday, of March.
  EXPECT_EQ(tz.start.time, 7200);  // 02:00 when not given
  EXPECT_EQ(tz.end.time, 3 * 3600);

  // Angle brackets quote a name made of digits and signs; -5:45 gives 5 * 3600 + 45 * 60 = 20700
  // seconds east.
  ASSERT_TRUE(ParsePosixTz("<+0545>-5:45", &tz, &error)) << error;
  EXPECT_EQ(tz.std_name, "+0545");
  EXPECT_EQ(tz.std_utoff, 20700);
  EXPECT_FALSE(tz.has_dst);

  ASSERT_TRUE(ParsePosixTz("<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", &tz, &error)) << error;
  EXPECT_EQ(tz.dst_utoff, 39600);

  // A switch time may be negative: /-1 is 23:00 of the day before.
  ASSERT_TRUE(ParsePosixTz("<-02>2<-01>,M3.5.0/-1,M10.5.0/0", &tz, &error)) << error;
  EXPECT_EQ(tz.std_utoff, -7200);
  EXPECT_EQ(tz.start.time, -3600);

  // A bare number is a zero-based day of the year, J counts 1 to 365 without February 29, and a
  // time may exceed 24 hours.
  ASSERT_TRUE(ParsePosixTz("EST5EDT,0/0,J365/25", &tz, &error)) << error;
  EXPECT_EQ(tz.start.kind, PosixRule::kZeroBasedDay);
  EXPECT_EQ(tz.end.kind, PosixRule::kJulianNoLeap);
  EXPECT_EQ(tz.end.day, 365);
  EXPECT_EQ(tz.end.time, 25 * 3600);

  // Each string breaks one rule: no name or offset, no rule for the summer time, month 13, week 6,
  // weekday 7, one switch only, trailing text, a 25-hour offset, J0, a 168-hour time, an unclosed
  // bracket.
  for (const char* bad : {"", "AB1", "CET", "CET-1CEST", "CET-1CEST,M13.5.0,M10.5.0", "CET-1CEST,M3.6.0,M10.5.0",
                          "CET-1CEST,M3.5.7,M10.5.0", "CET-1CEST,M3.5.0", "CET-1CEST,M3.5.0,M10.5.0x", "CET-25",
                          "CET-1CEST,J0,J365", "CET-1CEST,M3.5.0/168,M10.5.0", "<+01-1"}) {
    EXPECT_FALSE(ParsePosixTz(bad, &tz, &error)) << bad;
  }
}

TEST(PosixTzTest, EvaluatesSwitches) {
  PosixTz tz;
  std::string error;
  ASSERT_TRUE(ParsePosixTz("NZST-12NZDT,M9.5.0,M4.1.0/3", &tz, &error)) << error;
  int64_t start = 0, end = 0;
  PosixSwitches(tz, 2024, &start, &end);
  // Start: last Sunday of September, 29 Sep, 02:00 at +12 is 28 Sep 14:00 UTC; end: first Sunday
  // of April, 7 Apr, 03:00 at +13 is 6 Apr 14:00 UTC, so in the south the end comes first in the
  // year.
  EXPECT_EQ(start, 1727532000);  // 2024-09-28 14:00 UTC
  EXPECT_EQ(end, 1712412000);    // 2024-04-06 14:00 UTC
  // The state changes exactly at the switch instant: one second before it is still the old state.
  EXPECT_EQ(PosixStateAt(tz, end - 1), (LocalState{46800, true}));
  EXPECT_EQ(PosixStateAt(tz, end), (LocalState{43200, false}));
  EXPECT_EQ(PosixStateAt(tz, start), (LocalState{46800, true}));

  // Summer time all year: the start at the same instant as the end wins.
  ASSERT_TRUE(ParsePosixTz("EST5EDT,0/0,J365/25", &tz, &error)) << error;
  // 05:00 UTC at -4 hours, midway through what would be winter, is still summer time.
  EXPECT_EQ(PosixStateAt(tz, 1704085200), (LocalState{-14400, true}));  // 2024-01-01 05:00 UTC
  EXPECT_EQ(PosixStateAt(tz, 1719835200), (LocalState{-14400, true}));
}

// Expected entry: offsets and shift in minutes, dates as month, week, weekday and minutes of the
// day.
struct ConvertCase {
  const char* rule;
  uint8_t type;
  int32_t std_offset;
  int32_t shift;
  tstSeasonDate start;
  tstSeasonDate end;
};

TEST(SeasonConvertTest, ExpressibleRules) {
  // Week 5 becomes -1 (last); a shift may be 30 minutes, 120 minutes or negative; a 26-hour time
  // stays 1560 minutes; rules without summer time leave the dates empty.
  const ConvertCase cases[] = {
      {"CET-1CEST,M3.5.0,M10.5.0/3", SEASON_TYPE_YEARLY, 60, 60, {3, -1, 0, 120}, {10, -1, 0, 180}},
      {"EST5EDT,M3.2.0,M11.1.0", SEASON_TYPE_YEARLY, -300, 60, {3, 2, 0, 120}, {11, 1, 0, 120}},
      {"<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", SEASON_TYPE_YEARLY, 630, 30, {10, 1, 0, 120}, {4, 1, 0, 120}},
      {"<+00>0<+02>-2,M3.5.0/1,M10.5.0/3", SEASON_TYPE_YEARLY, 0, 120, {3, -1, 0, 60}, {10, -1, 0, 180}},
      {"IST-1GMT0,M10.5.0,M3.5.0/1", SEASON_TYPE_YEARLY, 60, -60, {10, -1, 0, 120}, {3, -1, 0, 60}},
      {"IST-2IDT,M3.4.4/26,M10.5.0", SEASON_TYPE_YEARLY, 120, 60, {3, 4, 4, 1560}, {10, -1, 0, 120}},
      {"<+1245>-12:45<+1345>,M9.5.0/2:45,M4.1.0/3:45", SEASON_TYPE_YEARLY, 765, 60, {9, -1, 0, 165}, {4, 1, 0, 225}},
      {"IST-5:30", SEASON_TYPE_NO_DST, 330, 0, {}, {}},
      {"<+0545>-5:45", SEASON_TYPE_NO_DST, 345, 0, {}, {}},
      {"<-0930>9:30", SEASON_TYPE_NO_DST, -570, 0, {}, {}},
  };
  for (const ConvertCase& c : cases) {
    PosixTz tz;
    std::string error;
    ASSERT_TRUE(ParsePosixTz(c.rule, &tz, &error)) << c.rule;
    tstSeasonTableEntry entry;
    ASSERT_TRUE(ConvertPosixTz(tz, "Zone/Name", &entry, &error)) << c.rule << ": " << error;
    const tstSeasonEntry& e = entry.stEntry;
    EXPECT_EQ(e.byType, c.type) << c.rule;
    EXPECT_EQ(e.lStdOffset, c.std_offset) << c.rule;
    EXPECT_EQ(e.lShift, c.shift) << c.rule;
    EXPECT_STREQ(entry.szName, "Zone/Name");
    // Only yearly entries carry switch dates to decode.
    if (c.type != SEASON_TYPE_YEARLY) continue;
    const tstSeasonDate start = SeasonStartDate(e), end = SeasonEndDate(e);
    for (const auto& pair : {std::make_pair(start, c.start), std::make_pair(end, c.end)}) {
      EXPECT_EQ(pair.first.byMonth, pair.second.byMonth) << c.rule;
      EXPECT_EQ(pair.first.cWeek, pair.second.cWeek) << c.rule;
      EXPECT_EQ(pair.first.byWeekday, pair.second.byWeekday) << c.rule;
      EXPECT_EQ(pair.first.wTime, pair.second.wTime) << c.rule;
    }
  }
}

TEST(SeasonConvertTest, RefusesWhatTheTableCannotHold) {
  const struct {
    const char* rule;
    const char* name;
  } cases[] = {
      {"<-02>2<-01>,M3.5.0/-1,M10.5.0/0", "America/Nuuk"},   // switch before the day's midnight
      {"EST5EDT,0/0,J365/25", "Zone"},                       // days of the year
      {"XST5XDT,M3.2.0,J300", "Zone"},
      {"CET-1CEST,M3.5.0/2:00:30,M10.5.0/3", "Zone"},        // time with seconds
      {"LMT-0:17:30", "Zone"},                               // offset with seconds
      {"CET-1CEST,M3.5.0,M10.5.0/3", ""},                    // no name
      {"CET-1CEST,M3.5.0,M10.5.0/3", "America/Argentina/ComodRivadavia"},  // 32 characters
  };
  for (const auto& c : cases) {
    PosixTz tz;
    std::string error;
    ASSERT_TRUE(ParsePosixTz(c.rule, &tz, &error)) << c.rule;
    tstSeasonTableEntry entry;
    std::string reason;
    EXPECT_FALSE(ConvertPosixTz(tz, c.name, &entry, &reason)) << c.rule;
    // Every refusal must carry a reason.
    EXPECT_FALSE(reason.empty()) << c.rule;
  }
}

}  // namespace
}  // namespace seasongen
