// The decision of an impulse line: how many impulses its clocks need, and
// the steps of their dial.
#include <gtest/gtest.h>

#include <vector>

#include "daemon/outputs/line_impulse.h"

namespace {

constexpr int64_t kDay0 = 1783382400;  // 2026-07-07 00:00:00 (a multiple of 43200)
int64_t At(int hour, int minute, int second) { return kDay0 + hour * 3600 + minute * 60 + second; }

tstImpulseDial MinuteClocks() { return ImpulseDialOf(0, 0, 300, 300, 0); }

TEST(ImpulseDialTest, StepAndCycleOfTheSettings) {
  struct Case {
    uint8_t function, catchUp;
    int32_t lineTime;
    int32_t step;
    bool half;
    int64_t cycle;
  };
  const Case cases[] = {
      {1, 0, 0, 30, false, 43200},      {2, 1, 0, 1, false, 86400},  {3, 2, 0, 12, false, 604800},
      {0, 3, 0, 60, false, 43200},      {9, 0, 0, 60, false, 43200}, {4, 0, 0x44, 8, true, 43200},
      {4, 0, 0x45, 7, true, 43200},     {4, 0, 0x47, 7, true, 43200},
  };
  for (const Case& c : cases) {
    const tstImpulseDial dial = ImpulseDialOf(c.function, c.catchUp, 300, 300, c.lineTime);
    EXPECT_EQ(dial.nStep, c.step) << int(c.function) << " " << c.lineTime;
    EXPECT_EQ(dial.bHalfStep, c.half) << int(c.function);
    EXPECT_EQ(dial.lCycle, c.cycle) << int(c.catchUp);
  }
}

TEST(ImpulseDecisionTest, TableOfLags) {
  struct Case {
    const char* what;
    int64_t local;
    int32_t lineTime;
    int due;
  };
  const Case cases[] = {
      {"in step", At(10, 5, 0), static_cast<int32_t>(At(10, 5, 0)), 0},
      {"one minute behind", At(10, 6, 0), static_cast<int32_t>(At(10, 5, 0)), 1},
      {"within the minute", At(10, 5, 59), static_cast<int32_t>(At(10, 5, 0)), 0},
      {"five minutes behind", At(10, 5, 20), static_cast<int32_t>(At(10, 0, 0)), 5},
      {"limited to 30", At(11, 5, 0), static_cast<int32_t>(At(10, 0, 0)), IMPULSE_MAX_DUE},
      {"five minutes ahead: wait", At(10, 5, 0), static_cast<int32_t>(At(10, 10, 0)), IMPULSE_WAIT},
      {"seconds ahead are in step", At(10, 5, 0), static_cast<int32_t>(At(10, 5, 30)), 0},
      // 12 h dial, 0.6 s per step: a turn takes 432 s. Behind by 11 h 55 min:
      // waiting 5 minutes is quicker than 715 steps.
      {"almost a turn behind: wait", At(21, 55, 0), static_cast<int32_t>(At(10, 0, 0)), IMPULSE_WAIT},
      // Ahead by 8 minutes (480 s >= 432 s): stepped round the dial.
      {"far ahead: round the dial", At(10, 0, 0), static_cast<int32_t>(At(10, 8, 0)), IMPULSE_MAX_DUE},
      // A line time of an earlier day counts within its dial turn.
      {"other day", At(10, 6, 0), static_cast<int32_t>(At(10, 5, 0) - 86400 * 3), 1},
  };
  for (const Case& c : cases) {
    int32_t lineTime = c.lineTime;
    EXPECT_EQ(ImpulsesDue(c.local, lineTime, MinuteClocks()), c.due) << c.what;
    // re-based into the dial turn of the local time, same position on the dial
    EXPECT_EQ(((lineTime - c.lineTime) % 43200 + 43200) % 43200, 0) << c.what;
    EXPECT_LT(c.local - lineTime, 43200) << c.what;
    EXPECT_GT(c.local - lineTime, -43200) << c.what;
  }
}

TEST(ImpulseDecisionTest, ClocksShowingTenAtFivePastCatchUpThenStepEveryMinute) {
  // The line's course in ms: a catch-up impulse and its pause take 600 ms,
  // a single impulse goes at the next second, a decision without impulse
  // waits a second.
  tstImpulseDial dial = MinuteClocks();
  int32_t lineTime = static_cast<int32_t>(At(10, 0, 0));
  int64_t ms = At(10, 5, 20) * 1000;
  std::vector<int64_t> fast;
  std::vector<int64_t> single;
  while (ms < At(10, 7, 30) * 1000) {
    const int64_t coming = ms / 1000 + 1;
    const int due = ImpulsesDue(coming, lineTime, dial);
    ASSERT_GE(due, 0) << coming - kDay0;
    if (due > 1) {
      fast.push_back(ms / 1000);
      ms += 600;
    } else if (due == 1) {
      single.push_back(coming);
      ms = coming * 1000 + 310;
    } else {
      ms += 1000;
    }
    if (due > 0) ImpulseDone(lineTime, dial);
  }
  // five impulses catch the clocks up (the last of them due alone, at the
  // next second), then one impulse at every minute
  EXPECT_EQ(fast.size(), 4u);
  ASSERT_EQ(single.size(), 3u);
  EXPECT_LE(single[0], At(10, 5, 24));
  EXPECT_EQ(single[1], At(10, 6, 0));
  EXPECT_EQ(single[2], At(10, 7, 0));
  EXPECT_EQ(lineTime, At(10, 7, 0));
}

TEST(ImpulseDecisionTest, ClocksShowingTenPastTenWaitFiveMinutes) {
  const tstImpulseDial dial = MinuteClocks();
  const int32_t shown = static_cast<int32_t>(At(10, 10, 0));
  for (int64_t t = At(10, 5, 0); t < At(10, 10, 0); t += 30) {
    int32_t lineTime = shown;
    EXPECT_EQ(ImpulsesDue(t, lineTime, dial), t <= At(10, 9, 0) ? IMPULSE_WAIT : 0) << t - kDay0;
  }
  int32_t lineTime = shown;
  EXPECT_EQ(ImpulsesDue(At(10, 11, 0), lineTime, dial), 1);
}

TEST(ImpulseDecisionTest, HalfStepClockAlternatesEightAndSeven) {
  tstImpulseDial dial = ImpulseDialOf(4, 0, 300, 300, 0);
  int32_t lineTime = 0;
  ASSERT_EQ(dial.nStep, 8);
  ImpulseDone(lineTime, dial);
  EXPECT_EQ(lineTime, 8);
  EXPECT_EQ(dial.nStep, 7);
  ImpulseDone(lineTime, dial);
  EXPECT_EQ(lineTime, 15);
  EXPECT_EQ(dial.nStep, 8);
  // a lag below two half steps is counted in steps; above it stays in seconds (up to 30)
  int32_t t = static_cast<int32_t>(At(10, 0, 0));
  EXPECT_EQ(ImpulsesDue(At(10, 0, 8), t, dial), 1);
  t = static_cast<int32_t>(At(10, 0, 0));
  EXPECT_EQ(ImpulsesDue(At(10, 0, 7), t, dial), 0);
  t = static_cast<int32_t>(At(10, 0, 0));
  EXPECT_EQ(ImpulsesDue(At(10, 0, 20), t, dial), 20);
}

}  // namespace
