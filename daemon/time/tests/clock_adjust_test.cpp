// The adjust interval of one second of slewing and the time arithmetic under it.
#include <gtest/gtest.h>

#include "daemon/hw/tests/hw_fixture.h"
#include "daemon/time/clock_adjust.h"

namespace {

struct AdjustCase {
  tstTimeS_NS remaining;
  tstTimeS_NS accumulated;
  uint32_t maxPerSecond;
  uint32_t interval;
  tstTimeS_NS remainingAfter;
  tstTimeS_NS accumulatedAfter;
};

TEST(ClockAdjustTest, IntervalAmountAndBooking) {
  const AdjustCase cases[] = {
      // Positive remaining: the time base advances (bit 31), the amount is
      // taken off the accumulated correction.
      {{0, 30000000}, {0, 0}, 50000000, 0x80000000u | 33u, {0, 0}, {0, -30000000}},
      // Limited by the maximum per second.
      {{0, 300000000}, {0, 0}, 50000000, 0x80000000u | 20u, {0, 250000000}, {0, -50000000}},
      // Negative remaining: no sign bit, added to the accumulated correction.
      {{0, -100000}, {0, 0}, 100000, 10000u, {0, 0}, {0, 100000}},
      // Carry across whole seconds in both directions.
      {{1, 0}, {0, 0}, 50000000, 0x80000000u | 20u, {0, 950000000}, {0, -50000000}},
      {{-2, -10000000}, {0, 0}, 50000000, 20u, {-1, -960000000}, {0, 50000000}},
      // The accumulated correction is normalised.
      {{0, 50000000}, {0, -980000000}, 50000000, 0x80000000u | 20u, {0, 0}, {-1, -30000000}},
      // Nothing remains.
      {{0, 0}, {0, 5}, 50000000, 0u, {0, 0}, {0, 5}},
      // A maximum above one second per second is limited to one second.
      {{5, 0}, {0, 0}, 4000000000u, 0x80000000u | 1u, {4, 0}, {-1, 0}},
  };
  for (const AdjustCase& c : cases) {
    tstTimeS_NS remaining = c.remaining;
    tstTimeS_NS accumulated = c.accumulated;
    EXPECT_EQ(CalcAdjustInterval(&remaining, &accumulated, c.maxPerSecond), c.interval)
        << c.remaining.lSec << " s " << c.remaining.lNs << " ns";
    EXPECT_EQ(remaining.lSec, c.remainingAfter.lSec);
    EXPECT_EQ(remaining.lNs, c.remainingAfter.lNs);
    EXPECT_EQ(accumulated.lSec, c.accumulatedAfter.lSec);
    EXPECT_EQ(accumulated.lNs, c.accumulatedAfter.lNs);
  }
}

class ClockAdjustLogTest : public hwtest::HwTest {};

TEST_F(ClockAdjustLogTest, MaximumZeroIsLoggedAndNothingMoves) {
  tstTimeS_NS remaining{0, 400000};
  tstTimeS_NS accumulated{0, 0};
  EXPECT_EQ(CalcAdjustInterval(&remaining, &accumulated, 0), 0u);
  EXPECT_EQ(remaining.lNs, 400000);
  EXPECT_EQ(accumulated.lNs, 0);
  EXPECT_TRUE(Logged("CalcAdjustInterval: lMaxDriftSet = 0"));
}

TEST(ClockTimeTest, DifferenceNormalisationAndWrap) {
  const tstTimeS_NS diff = TimeDiff({0, 300000000}, {1, 200000000});
  EXPECT_EQ(diff.lSec, 0);
  EXPECT_EQ(diff.lNs, 900000000);
  tstTimeS_NS mixed{2, -300000000};
  NormaliseTime(&mixed);
  EXPECT_EQ(mixed.lSec, 1);
  EXPECT_EQ(mixed.lNs, 700000000);
  tstTimeS_NS negative{0, -1500000000};
  NormaliseTime(&negative);
  EXPECT_EQ(negative.lSec, -1);
  EXPECT_EQ(negative.lNs, -500000000);
  EXPECT_EQ(WrapHalfSecond(600000000), -400000000);
  EXPECT_EQ(WrapHalfSecond(-2700000000LL), 300000000);
  EXPECT_EQ(WrapHalfSecond(500000000), 500000000);
}

}  // namespace
