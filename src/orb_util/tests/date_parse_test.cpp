// The operator's date and time text.
#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <memory>

#include "platform/backend.h"
#include "src/orb_util/date_parse.h"
#include "src/orb_util/utc_calendar.h"

namespace {

time_t Utc(int year, int month, int day, int hour, int minute, int second) {
  return static_cast<time_t>(DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second);
}

struct TextCase {
  const char* text;
  int result;
  time_t tv_sec;  // when accepted
};

TEST(DateParseTest, CalcTimeDateToSecAcceptsAndRejects) {
  const TextCase cases[] = {
      {"12:00:00 1.1.93", 0, Utc(1993, 1, 1, 12, 0, 0)},
      {"23:59:59 31.12.99", 0, Utc(1999, 12, 31, 23, 59, 59)},
      {"00:00:00 1.1.00", 0, Utc(2000, 1, 1, 0, 0, 0)},
      {"12:00:00 1.1.10", 0, Utc(2010, 1, 1, 12, 0, 0)},
      {"7:5:3 9.3.24", 0, Utc(2024, 3, 9, 7, 5, 3)},
      {"12:00:00 31.2.24", 0, Utc(2024, 3, 2, 12, 0, 0)},  // the day carries into March
      {"24:00:00 1.1.10", -1, 0},
      {"12:60:00 1.1.10", -1, 0},
      {"12:00:60 1.1.10", -1, 0},
      {"12:00:00 0.1.10", -1, 0},
      {"12:00:00 32.1.10", -1, 0},
      {"12:00:00 1.0.10", -1, 0},
      {"12:00:00 1.13.10", -1, 0},
      {"12:00:00 1.1", -1, 0},
      {"12:00 1.1.10", -1, 0},
      {"", -1, 0},
      {"noon 1.1.10", -1, 0},
  };
  for (const TextCase& c : cases) {
    timeval tv{12345, 678};
    EXPECT_EQ(CalcTimeDateToSec(c.text, &tv), c.result) << c.text;
    if (c.result == 0) {
      EXPECT_EQ(tv.tv_sec, c.tv_sec) << c.text;
      EXPECT_EQ(tv.tv_usec, 0) << c.text;
    }
  }
}

TEST(DateParseTest, YearsBelow93AreThisCentury) {
  timeval tv{};
  if (sizeof(time_t) >= 8) {
    ASSERT_EQ(CalcTimeDateToSec("12:00:00 1.1.92", &tv), 0);
    EXPECT_EQ(tv.tv_sec, Utc(2092, 1, 1, 12, 0, 0));
  } else {
    // 2092 does not fit a 32-bit time_t: refused, never taken as 1969.
    tv = timeval{123, 456};
    EXPECT_EQ(CalcTimeDateToSec("12:00:00 1.1.92", &tv), -1);
    EXPECT_EQ(tv.tv_sec, 123);
    EXPECT_EQ(tv.tv_usec, 456);
  }
}

// The last second a 32-bit time_t holds and the first it does not: the
// border of what the device accepts there; a 64-bit time_t takes both.
TEST(DateParseTest, DatesBeyondTheTimeTAreRefused) {
  const struct {
    const char* text;
    time_t expected;
    bool fits;
  } cases[] = {
      {"03:14:07 19.1.38", static_cast<time_t>(INT32_MAX), true},
      {"03:14:08 19.1.38", static_cast<time_t>(Utc(2038, 1, 19, 3, 14, 8)), sizeof(time_t) >= 8},
      {"00:00:00 1.1.50", static_cast<time_t>(Utc(2050, 1, 1, 0, 0, 0)), sizeof(time_t) >= 8},
  };
  for (const auto& c : cases) {
    timeval tv{77, 0};
    EXPECT_EQ(CalcTimeDateToSec(c.text, &tv), c.fits ? 0 : -1) << c.text;
    EXPECT_EQ(tv.tv_sec, c.fits ? c.expected : 77) << c.text;
  }
}

// A device clock standing still at a chosen instant.
class FixedClock : public plat::Clock {
 public:
  explicit FixedClock(timespec now) : now_(now) {}
  void Now(timespec* ts) override { *ts = now_; }
  int Set(const timespec&) override { return -1; }
  int Step(int64_t) override { return -1; }
  int AdjTime(const timeval*, timeval*) override { return -1; }
  void Monotonic(timespec* ts) override { *ts = now_; }
  void SleepFor(int64_t) override {}
  void SleepUntilInSecond(int64_t) override {}

 private:
  timespec now_;
};

class ManualTimeTest : public ::testing::Test {
 protected:
  void UseClock(time_t sec, long nsec) {
    auto backend = std::make_unique<plat::Backend>();
    backend->name = "fixed clock";
    backend->clock = std::make_unique<FixedClock>(timespec{sec, nsec});
    std::unique_ptr<plat::Backend> replaced = plat::Install(std::move(backend));
    if (!previous_) previous_ = std::move(replaced);
  }
  void TearDown() override {
    if (previous_) plat::Install(std::move(previous_));
  }

 private:
  std::unique_ptr<plat::Backend> previous_;
};

TEST_F(ManualTimeTest, DifferenceToTheDeviceClockIsNormalised) {
  const time_t set = Utc(2024, 6, 1, 12, 0, 0);
  const struct {
    time_t now_sec;
    long now_nsec;
    time_t diff_sec;
    long diff_usec;
  } cases[] = {
      {set - 100, 250000000, 99, 750000},  // manual time ahead of the clock
      {set + 5, 250000000, -6, 750000},    // behind: seconds one lower, microseconds positive
      {set, 0, 0, 0},
      {set - 1, 999999999, 0, 1},
  };
  for (const auto& c : cases) {
    UseClock(c.now_sec, c.now_nsec);
    timeval diff{};
    ASSERT_EQ(CalcTimeDiffManual("12:00:00 1.6.24", &diff), 0);
    EXPECT_EQ(diff.tv_sec, c.diff_sec) << c.now_sec - set;
    EXPECT_EQ(diff.tv_usec, c.diff_usec) << c.now_sec - set;
  }
  timeval untouched{7, 8};
  EXPECT_EQ(CalcTimeDiffManual("25:00:00 1.6.24", &untouched), -1);
}

TEST_F(ManualTimeTest, RefusesWhatATimeTCannotHold) {
  UseClock(Utc(2024, 6, 1, 12, 0, 0), 0);
  timeval diff{7, 8};
  // 2040 lies beyond a 32-bit time_t; on a 64-bit one it is 16 years ahead.
  if (sizeof(time_t) < 8) {
    EXPECT_EQ(CalcTimeDiffManual("12:00:00 1.6.40", &diff), -1);
    EXPECT_EQ(diff.tv_sec, 7);
  } else {
    ASSERT_EQ(CalcTimeDiffManual("12:00:00 1.6.40", &diff), 0);
    EXPECT_EQ(diff.tv_sec, Utc(2040, 6, 1, 12, 0, 0) - Utc(2024, 6, 1, 12, 0, 0));
  }

  // A device clock at the lowest instant: the difference to 2037 does not fit.
  UseClock(std::numeric_limits<time_t>::min(), 0);
  diff = timeval{7, 8};
  EXPECT_EQ(CalcTimeDiffManual("12:00:00 1.6.37", &diff), -1);
  EXPECT_EQ(diff.tv_sec, 7);
  EXPECT_EQ(diff.tv_usec, 8);
}

}  // namespace
