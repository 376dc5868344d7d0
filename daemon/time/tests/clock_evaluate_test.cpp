// Evaluation of samples: NTP correction, big-offset verification, window.
#include <gtest/gtest.h>

#include "daemon/time/clock_evaluate.h"

namespace {

TEST(ClockEvaluateTest, NtpCorrection) {
  const struct {
    const char* what;
    tstTimeS_NS offset;
    int32_t jitter;
    tstTimeS_NS corr;
  } cases[] = {
      {"0.9 ms: a third", {0, 900000}, 0, {0, 300000}},
      {"-0.9 ms", {0, -900000}, 5000000, {0, -300000}},
      {"5 ms, jitter 3 ms: 1 ms", {0, 5000000}, 3000000, {0, 1000000}},
      {"-5 ms, jitter -3 ms", {0, -5000000}, -3000000, {0, -1000000}},
      {"5 ms, jitter 0.5 ms: a quarter", {0, 5000000}, 500000, {0, 1250000}},
      {"whole seconds ahead", {3, 0}, 0, {0, 100000000}},
      {"whole seconds behind", {-1, -5}, 0, {0, -100000000}},
  };
  for (const auto& c : cases) {
    const tstTimeS_NS corr = NtpCorrection(c.offset, c.jitter);
    // Seconds and nanoseconds are compared on their own, so {0, -100 ms} and an equal total
    // spelled {-1, 900 ms} are not taken as the same.
    EXPECT_EQ(corr.lSec, c.corr.lSec) << c.what;
    EXPECT_EQ(corr.lNs, c.corr.lNs) << c.what;
  }
}

// The state starts at a zero reference, so the first sample only sets the reference and diff shows
// the full 300 ms. At 310 ms the sample agrees but is not yet taken. At 290 ms it is the third
// agreeing sample: the call returns true, and diff is 10 ms, the distance from the 300 ms
// reference.
TEST(ClockEvaluateTest, BigOffsetIsTakenAtTheThirdAgreeingSample) {
  tstBigOffset state{{0, 0}, false};
  tstTimeS_NS diff{};
  EXPECT_FALSE(VerifyBigOffset({0, 300000000}, &state, &diff));
  EXPECT_EQ(diff.lNs, 300000000);
  EXPECT_FALSE(VerifyBigOffset({0, 310000000}, &state, &diff));
  EXPECT_TRUE(VerifyBigOffset({0, 290000000}, &state, &diff));
  EXPECT_EQ(diff.lNs, 10000000);
}

// Two agreeing 300 ms samples are followed by a 320 ms one; its 20 ms distance restarts the count.
// Only the third 320 ms sample returns true.
TEST(ClockEvaluateTest, DisagreeingBigOffsetStartsOver) {
  tstBigOffset state{{0, 0}, false};
  tstTimeS_NS diff{};
  EXPECT_FALSE(VerifyBigOffset({0, 300000000}, &state, &diff));
  EXPECT_FALSE(VerifyBigOffset({0, 300000000}, &state, &diff));
  // 20 ms off the reference: it becomes the new reference.
  EXPECT_FALSE(VerifyBigOffset({0, 320000000}, &state, &diff));
  // After the restart, bConfirmed is false again.
  EXPECT_FALSE(state.bConfirmed);
  EXPECT_FALSE(VerifyBigOffset({0, 320000000}, &state, &diff));
  EXPECT_TRUE(VerifyBigOffset({0, 320000000}, &state, &diff));
  // Whole seconds apart never agree.
  tstBigOffset seconds{{5, 0}, true};
  // Even with bConfirmed set, a one-second difference is not taken, and diff reports it in lSec.
  EXPECT_FALSE(VerifyBigOffset({6, 0}, &seconds, &diff));
  EXPECT_EQ(diff.lSec, 1);
}

// For a 1000 us window, more than 80 samples in the window halve it, 50 to 80 keep it, 1 to 49
// double it and 0 multiplies it by 16. The result never goes above 262144 (100000 x 16 is cut to
// 262144). A window of 1 is not halved to 0.
TEST(ClockEvaluateTest, WindowAdaptation) {
  const struct {
    uint32_t window;
    uint32_t inWindow;
    uint32_t expected;
  } cases[] = {
      {1000, 85, 500}, {1000, 81, 500}, {1000, 80, 1000}, {1000, 50, 1000}, {1000, 49, 2000},
      {1000, 1, 2000}, {1000, 0, 16000}, {100000, 0, 262144}, {262144, 0, 262144}, {1, 100, 1},
      {262144, 30, 262144},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AdaptWindow(c.window, c.inWindow), c.expected) << c.window << " " << c.inWindow;
  }
}

// Outside the window the correction is 0.8 of the window (1000 us gives 800000 ns, 5000 us gives 4
// ms), signed like the offset. An offset equal to the window counts as outside. A skip counter of
// 2 makes the whole offset count as in window. The log level and skip flag rise with the offset's
// size.
TEST(ClockEvaluateTest, WindowCorrection) {
  const struct {
    const char* what;
    int32_t offset;
    uint32_t window;
    uint32_t skip;
    int32_t corr;
    bool inWindow;
    int log;
    bool skipToOne;
  } cases[] = {
      {"+5 ms, window 1000 us", 5000000, 1000, 0, 800000, false, 0, false},
      {"+10 ms, window 5000 us", 10000000, 5000, 1, 4000000, false, 2, true},
      {"-10 ms, window 5000 us", -10000000, 5000, 0, -4000000, false, 2, true},
      {"skip counter 2 takes the offset", 5000000, 1000, 2, 5000000, true, 1, false},
      {"in window", 500000, 1000, 0, 500000, true, 0, false},
      {"in window above 2 ms", 3000000, 5000, 0, 3000000, true, 1, false},
      {"at the window edge", 1000000, 1000, 0, 800000, false, 0, false},
  };
  for (const auto& c : cases) {
    const tstWindowCorrection r = WindowCorrection(c.offset, c.window, c.skip);
    EXPECT_EQ(r.lCorrNs, c.corr) << c.what;
    EXPECT_EQ(r.bInWindow, c.inWindow) << c.what;
    EXPECT_EQ(r.nBigLog, c.log) << c.what;
    EXPECT_EQ(r.bSkipToOne, c.skipToOne) << c.what;
  }
}

}  // namespace
