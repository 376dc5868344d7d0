// Season offsets over the whole range of time_t: every instant a time_t
// holds gives the offset of its year's rules or, only where a result does not
// fit, "not representable". The yearly rules are checked against the C
// library's own evaluation of the same rules written as POSIX TZ strings.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include "src/orb_util/season_offset.h"
#include "src/orb_util/tests/season_entry_util.h"
#include "src/orb_util/utc_calendar.h"

namespace {

constexpr int64_t kDay = 86400;
constexpr int64_t kTimeMin = std::numeric_limits<time_t>::min();
constexpr int64_t kTimeMax = std::numeric_limits<time_t>::max();

using seasontest::YearlyEntry;

struct Zone {
  const char* name;
  tstSeasonEntry entry;
  const char* tz;  // the same rule for the C library
};

const Zone kZones[] = {
    {"Central Europe", YearlyEntry(60, 60, {3, -1, 0, 120}, {10, -1, 0, 180}), "CET-1CEST,M3.5.0,M10.5.0/3"},
    {"New Zealand", YearlyEntry(720, 60, {9, -1, 0, 120}, {4, 1, 0, 180}), "NZST-12NZDT,M9.5.0,M4.1.0/3"},
    {"US Eastern", YearlyEntry(-300, 60, {3, 2, 0, 120}, {11, 1, 0, 120}), "EST5EDT,M3.2.0,M11.1.0/2"},
};

// The calendar repeats after a cycle of whole weeks: 400 Gregorian years, or
// 28 years where no century year is skipped (1901..2099, all a 32-bit time_t
// holds). The C library evaluates TZ rules from 1970 on, so an instant is
// taken to the same place of the cycle that begins in 1970.
int64_t IntoReferenceCycle(int64_t t) {
  const int64_t cycle = (sizeof(time_t) < 8 ? 10227 : 146097) * kDay;
  int64_t r = t % cycle;
  return r < 0 ? r + cycle : r;
}

struct Expected {
  int32_t offset;
  int status;
};

long LibraryOffset(int64_t t, bool* summer) {
  const time_t at = static_cast<time_t>(t);
  struct tm tm {};
  EXPECT_NE(localtime_r(&at, &tm), nullptr) << t;
  if (summer != nullptr) *summer = tm.tm_isdst > 0;
  return tm.tm_gmtoff;
}

Expected FromLibrary(int64_t t) {
  const int64_t r = IntoReferenceCycle(t);
  bool summer = false;
  const long offset = LibraryOffset(r, &summer);
  const bool switching = LibraryOffset(r + 3600, nullptr) != offset;
  return Expected{static_cast<int32_t>(offset),
                  (summer ? SEASON_STATUS_SUMMER : 0) | (switching ? SEASON_STATUS_ANNOUNCE : 0)};
}

// Local time of the instant fits 64 bits for both offsets of the entry.
bool LocalTimeFits(int64_t t, const tstSeasonEntry& e) {
  int64_t local = 0;
  return !__builtin_add_overflow(t, int64_t{e.lStdOffset} * 60, &local) &&
         !__builtin_add_overflow(t, (int64_t{e.lStdOffset} + e.lShift) * 60, &local);
}

// The instants of the sweep: the ends of the range and their neighbours, an
// even grid over the whole range, pseudo-random instants (fixed seed), and
// every 20 minutes around the switches of years spread over the range.
std::vector<int64_t> SweepInstants() {
  std::vector<int64_t> out = {kTimeMin, kTimeMin + 1, kTimeMin + 3599, kTimeMax - 7200, kTimeMax - 1, kTimeMax,
                              -1, 0, INT32_MIN, INT32_MAX};
  const uint64_t span = static_cast<uint64_t>(kTimeMax) - static_cast<uint64_t>(kTimeMin);
  constexpr uint64_t kGrid = 20000;
  for (uint64_t i = 0; i <= kGrid; ++i) {
    out.push_back(static_cast<int64_t>(static_cast<uint64_t>(kTimeMin) + span / kGrid * i));
  }
  uint64_t x = 0x2545F4914F6CDD1Dull;
  for (int i = 0; i < 20000; ++i) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    out.push_back(sizeof(time_t) < 8 ? static_cast<int32_t>(static_cast<uint32_t>(x)) : static_cast<int64_t>(x));
  }
  std::vector<int64_t> years = {1902, 1924, 1925, 1969, 1992, 1993, 2037};
  if (sizeof(time_t) >= 8) {
    years.insert(years.end(), {-292277022656LL, -1000000000LL, 1, 1600, 2100, 2129, 2130, 2265, 100000,
                               1000000000LL, 292277026595LL});
  }
  for (int64_t year : years) {
    for (int month : {3, 4, 9, 10, 11}) {
      const int64_t first = DaysFromCivil(year, month, 1) * kDay;
      for (int64_t t = first; t < first + 31 * kDay; t += 1200) out.push_back(t);
    }
  }
  return out;
}

class SeasonRangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    had_tz_ = tz != nullptr;
    if (had_tz_) saved_tz_ = tz;
  }
  void TearDown() override {
    if (had_tz_) {
      setenv("TZ", saved_tz_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  void UseZone(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }

 private:
  bool had_tz_ = false;
  std::string saved_tz_;
};

TEST_F(SeasonRangeTest, YearlyRulesHoldOverTheWholeRange) {
  const std::vector<int64_t> instants = SweepInstants();
  for (const Zone& zone : kZones) {
    UseZone(zone.tz);
    int failures = 0;
    for (int64_t t : instants) {
      int32_t offset = 4711;
      const int status = CalcSeasonOffset(zone.entry, static_cast<time_t>(t), offset);
      if (!LocalTimeFits(t, zone.entry)) {
        EXPECT_EQ(status, -1) << zone.name << " " << t;
        EXPECT_EQ(offset, 0) << zone.name << " " << t;
        continue;
      }
      const Expected expected = FromLibrary(t);
      if (status != expected.status || offset != expected.offset) {
        ADD_FAILURE() << zone.name << " at " << t << " (year " << UtcYearOf(t) << "): status " << status
                      << " offset " << offset << ", expected " << expected.status << " " << expected.offset;
        if (++failures >= 10) break;
      }
    }
  }
}

TEST_F(SeasonRangeTest, FixedInstantsHoldOverTheWholeRange) {
  tstSeasonEntry fixed;
  std::memset(&fixed, 0, sizeof(fixed));
  fixed.byType = SEASON_TYPE_FIXED_DATES;
  fixed.lStdOffset = -300;
  fixed.lShift = 60;
  const int64_t start_utc = DaysFromCivil(2030, 3, 10) * kDay + 7 * 3600;  // 02:00 local standard time
  const int64_t end_utc = DaysFromCivil(2030, 11, 3) * kDay + 6 * 3600;    // 02:00 local summer time
  fixed.lStart = static_cast<uint32_t>(start_utc - 5 * 3600 - SEASON_EPOCH);
  fixed.lEnd = static_cast<uint32_t>(end_utc - 4 * 3600 - SEASON_EPOCH);

  std::vector<int64_t> instants = SweepInstants();
  for (int64_t around : {start_utc, end_utc}) {
    for (int64_t d : {-3601, -3600, -1, 0, 1}) instants.push_back(around + d);
  }
  int failures = 0;
  for (int64_t t : instants) {
    if (sizeof(time_t) < 8 && (t < INT32_MIN || t > INT32_MAX)) continue;
    int32_t offset = 4711;
    const int status = CalcSeasonOffset(fixed, static_cast<time_t>(t), offset);
    if (!LocalTimeFits(t, fixed)) {
      EXPECT_EQ(status, -1) << t;
      continue;
    }
    const bool summer = t >= start_utc && t < end_utc;
    const bool announce = (t >= start_utc - 3600 && t < start_utc) || (t >= end_utc - 3600 && t < end_utc);
    const int expected = (summer ? SEASON_STATUS_SUMMER : 0) | (announce ? SEASON_STATUS_ANNOUNCE : 0);
    if (status != expected || offset != (summer ? -14400 : -18000)) {
      ADD_FAILURE() << "at " << t << ": status " << status << " offset " << offset << ", expected " << expected;
      if (++failures >= 10) break;
    }
  }
}

// Results that do not fit are reported as such, never wrapped.
TEST(SeasonRangeLimitsTest, UnrepresentableResults) {
  const tstSeasonEntry europe = kZones[0].entry;
  int32_t offset = 4711;
  if (sizeof(time_t) >= 8) {
    // Local time of the last instant lies beyond 64 bits.
    EXPECT_EQ(CalcSeasonOffset(europe, static_cast<time_t>(kTimeMax), offset), -1);
    EXPECT_EQ(offset, 0);
    // A rule switching on the last Sunday of December of the last year a
    // 64-bit time_t reaches (it ends on 4 December): the switch has no instant.
    const tstSeasonEntry late = YearlyEntry(60, 60, {3, -1, 0, 120}, {12, -1, 0, 180});
    offset = 4711;
    EXPECT_EQ(CalcSeasonOffset(late, static_cast<time_t>(kTimeMax - 30 * kDay), offset), -1);
    EXPECT_EQ(offset, 0);
    offset = 4711;
    EXPECT_EQ(CalcSeasonOffset(europe, static_cast<time_t>(kTimeMax - 30 * kDay), offset), 0);
    EXPECT_EQ(offset, 3600);
  }
  // Offsets in minutes whose seconds do not fit 32 bits.
  tstSeasonEntry wide = europe;
  wide.lShift = std::numeric_limits<int32_t>::max();
  offset = 4711;
  EXPECT_EQ(CalcSeasonOffset(wide, 0, offset), -1);
  EXPECT_EQ(offset, 0);
  wide.byType = SEASON_TYPE_NO_DST;
  wide.lStdOffset = std::numeric_limits<int32_t>::min();
  offset = 4711;
  EXPECT_EQ(CalcSeasonOffset(wide, 0, offset), -1);
  EXPECT_EQ(offset, 0);
}

}  // namespace
