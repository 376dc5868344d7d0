// Impulse clocks behind the control device: single impulses at the device
// clock's next second mark, catch-up impulses at once, the polarity rule
// and the shortest impulse that moves the hands.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "sim/lines/line_view.h"
#include "sim/tests/lines/line_fixture.h"

namespace sim {
namespace {

class ImpulseLineTest : public LineFixture {
 protected:
  // A catch-up impulse (4 = polarity 0, 5 = polarity 1) of `length_ms` from now.
  void CatchUp(int line, int polarity, int64_t length_ms) {
    Control(line, 4 + polarity);
    SleepTrue(length_ms * kMs);
    Control(line, 6);
  }
  int32_t Hands(int line, int clock = 0) { return Line(line).hands[clock].half_s / 2; }
  // The device clock's position in its second (ns), from the status read.
  int64_t DevicePhaseNs() {
    const std::array<uint8_t, 10> status = Status();
    uint32_t us = 0;
    for (int i = 0; i < 4; ++i) us |= static_cast<uint32_t>(status[6 + i]) << (8 * i);
    return static_cast<int64_t>(us) * 1000;
  }
  // Runs on to the device clock's next `phase_ms` into a second.
  void ToDevicePhase(int64_t phase_ms) {
    const int64_t wait = (phase_ms * kMs - DevicePhaseNs() + kNsPerSec) % kNsPerSec;
    SleepTrue(wait == 0 ? kNsPerSec : wait);
  }
};

TEST_F(ImpulseLineTest, SingleImpulseStartsAtTheDeviceClocksNextSecondMark) {
  PutClocks(1, LineClockKind::kImpulse, 2);
  // The device clock reads x.500 at true 250 ms: its next mark is true 750 ms.
  At(250);
  Control(1, 3);  // polarity 1: the fresh clocks' last impulse had polarity 0
  At(700);
  Control(1, 6);  // ended before its mark: no impulse at all
  EXPECT_EQ(Hands(1), 0);
  EXPECT_EQ(Line(1).too_short, 0u);

  At(1250);
  Control(1, 3);
  At(1900);  // 150 ms after the device's mark, 100 ms before the true second
  Control(1, 6);
  EXPECT_EQ(Hands(1), 60);
  EXPECT_EQ(Hands(1, 1), 60);
  EXPECT_EQ(Line(1).impulses, 1u);
}

// The daemon sends a single impulse and then waits for the second to have
// begun, taking the first 70 ms after a mark as begun already; it ends the
// impulse 295 ms later. Whatever the phase of the start command (a catch-up
// burst ends at any phase), the driver must have started the impulse by
// then, or the clocks miss it and lose the next one of the other polarity.
TEST_F(ImpulseLineTest, ASingleImpulseAgreesWithTheDaemonsWaitForTheSecond) {
  const int64_t phases_ms[] = {0, 30, 69, 70, 300, 949, 999};  // of the device clock at the start command
  int64_t second_ms = 10000;
  for (const int64_t phase : phases_ms) {
    PutClocks(1, LineClockKind::kImpulse, 3);
    ASSERT_EQ(SetLineHands(board(), 1, 10 * 3600, 0, -1), 0);
    const LineRecord before = Line(1);
    At(second_ms + phase - kDeviceAhead / kMs);
    Control(1, 3);
    if (phase >= 70) At(second_ms + 1000 + 1 - kDeviceAhead / kMs);  // the daemon waits for the next mark
    SleepTrue(295 * kMs);
    Control(1, 6);
    SleepTrue(300 * kMs);
    CatchUp(1, 0, 295);  // the next impulse, of the other polarity
    const LineRecord after = Line(1);
    EXPECT_EQ(after.impulses - before.impulses, 2u) << phase;
    EXPECT_EQ(after.lost - before.lost, 0u) << phase;
    EXPECT_EQ(after.too_short - before.too_short, 0u) << phase;
    EXPECT_EQ(Hands(1), 10 * 3600 + 120) << phase;
    second_ms += 10000;
  }
}

TEST_F(ImpulseLineTest, TheSecondMarkFollowsAStepOfTheDeviceClock) {
  PutClocks(1, LineClockKind::kImpulse, 1);
  At(250);
  Control(1, 3);  // the mark of the device's next second: true 750 ms as the clock runs now
  At(300);
  ASSERT_EQ(SimClock(board()).Step(400 * kMs), 0);  // device 0.950: the mark comes at true 350 ms
  At(500);
  Control(1, 6);
  EXPECT_EQ(Hands(1), 60);

  At(1250);
  Control(1, 2);  // device 1.900: mark at true 1350 ms
  At(1300);
  ASSERT_EQ(SimClock(board()).Step(-600 * kMs), 0);  // device 1.350: now at true 1950 ms
  At(1900);
  Control(1, 6);  // before the mark: cancelled
  EXPECT_EQ(Hands(1), 60);
  At(2250);
  Control(1, 2);  // device 2.300: mark at true 2950 ms
  At(3000);
  ASSERT_EQ(SimClock(board()).Step(2000 * kMs), 0);  // after the start: the impulse runs on
  At(3100);
  Control(1, 6);
  EXPECT_EQ(Hands(1), 120);
}

// A change of the device clock while a single impulse waits for its mark.
// The daemon's sleeps are spans: after the step it waits for the next second
// of the clock as it runs then, and when it polls in 10-ms steps (past 950 ms)
// and the step lands within the first 70 ms of a second, it takes that second
// as begun. The impulse must have started by the time the daemon ends it.
TEST_F(ImpulseLineTest, AWaitingImpulseFollowsTheDaemonsWaitAcrossAStepOfTheClock) {
  struct Case {
    int64_t at_ms;  // into the device's second, after the start at 500 ms
    int64_t step_ms;
  } cases[] = {
      {600, -1800000},  // a receiver's outage put right: 30 minutes back
      {600, -1300},     // back across a whole second
      {600, -300},      // back within the second
      {600, 500},       // forward over the mark: the next one
      {960, 60},        // forward over the mark into its first 70 ms: at once
      {960, -1000},     // back a whole second, short of the mark
  };
  for (const Case& c : cases) {
    PutClocks(1, LineClockKind::kImpulse, 3);
    ASSERT_EQ(SetLineHands(board(), 1, 10 * 3600, 0, -1), 0);
    const LineRecord before = Line(1);
    ToDevicePhase(500);
    Control(1, 3);
    ToDevicePhase(c.at_ms);
    ASSERT_EQ(SimClock(board()).Step(c.step_ms * kMs), 0);
    if (c.at_ms >= 950 && DevicePhaseNs() < 60 * kMs) {
      SleepTrue(10 * kMs);  // the daemon's next poll: the second has begun
    } else {
      ToDevicePhase(1);  // the daemon's wait: the next second begun
    }
    SleepTrue(295 * kMs);
    Control(1, 6);
    SleepTrue(300 * kMs);
    CatchUp(1, 0, 295);
    const LineRecord after = Line(1);
    EXPECT_EQ(after.impulses - before.impulses, 2u) << c.at_ms << " " << c.step_ms;
    EXPECT_EQ(after.lost - before.lost, 0u) << c.at_ms << " " << c.step_ms;
    EXPECT_EQ(Hands(1), 10 * 3600 + 120) << c.at_ms << " " << c.step_ms;
  }
}

TEST_F(ImpulseLineTest, SamePolarityTwiceIsLostAndShortImpulsesMoveNothing) {
  PutClocks(2, LineClockKind::kImpulse, 3);
  struct Step {
    int polarity;
    int64_t length_ms;
    int32_t hands_s;  // afterwards
  } steps[] = {
      {1, 300, 60},   // moves
      {1, 300, 60},   // same polarity again: lost
      {0, 300, 120},  // moves
      {1, 90, 120},   // too short
      {1, 100, 180},  // just long enough
  };
  for (const Step& step : steps) {
    CatchUp(2, step.polarity, step.length_ms);
    SleepTrue(300 * kMs);
    EXPECT_EQ(Hands(2), step.hands_s) << step.polarity << " " << step.length_ms;
  }
  const LineRecord line = Line(2);
  EXPECT_EQ(line.impulses, 4u);
  EXPECT_EQ(line.lost, 3u);  // one impulse, three clocks
  EXPECT_EQ(line.too_short, 1u);
}

TEST_F(ImpulseLineTest, AClockThatMissedAnImpulseFallsBehindTheOthers) {
  PutClocks(1, LineClockKind::kImpulse, 3);
  ASSERT_EQ(SetLineHands(board(), 1, 10 * 3600, 0, -1), 0);
  ASSERT_EQ(SetLineHands(board(), 1, 10 * 3600, 1, 1), 0);  // clock 2 took a polarity 1 impulse already
  CatchUp(1, 1, 300);
  SleepTrue(300 * kMs);
  CatchUp(1, 0, 300);
  EXPECT_EQ(Hands(1, 0), 10 * 3600 + 120);
  EXPECT_EQ(Hands(1, 1), 10 * 3600 + 60);
  EXPECT_EQ(Hands(1, 2), 10 * 3600 + 120);
  const std::string text = DescribeLine(1, Line(1), TrueNow());
  EXPECT_NE(text.find("shows: 10:01:00 (1 clock)\nshows: 10:02:00 (2 clocks)\n"), std::string::npos) << text;
}

TEST_F(ImpulseLineTest, StepsAndDialCycles) {
  struct Case {
    uint16_t step_half_s;
    uint32_t dial_s;
    int64_t start_s;
    int impulses;
    int32_t hands_s;
  } cases[] = {
      {2, 43200, 0, 3, 3},                  // 1 s
      {15, 43200, 0, 3, 22},                // 7.5 s: 22.5 s
      {24, 86400, 86400 - 12, 2, 12},       // 12 s round the 24-h dial
      {120, 43200, 43200 - 60, 1, 0},       // 60 s round the 12-h dial
      {60, 604800, 604800 - 30, 2, 30},     // 30 s round the 7-day dial
  };
  for (const Case& c : cases) {
    PutClocks(1, LineClockKind::kImpulse, 1, c.step_half_s, c.dial_s);
    ASSERT_EQ(SetLineHands(board(), 1, c.start_s, 0, -1), 0);
    for (int i = 0; i < c.impulses; ++i) {
      CatchUp(1, 1 - i % 2, 200);
      SleepTrue(200 * kMs);
    }
    EXPECT_EQ(Hands(1), c.hands_s) << c.step_half_s << " " << c.dial_s;
  }
}

}  // namespace
}  // namespace sim
