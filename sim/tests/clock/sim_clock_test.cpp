// The device clock: arithmetic, setting, stepping, slewing, sharing between
// processes of one device, and independence from the host clock.
#include <fcntl.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>

#include "platform/clock.h"
#include "platform/commands.h"
#include "platform/io.h"
#include "sim/clock/clock_state.h"
#include "sim/clock/osc_presets.h"
#include "sim/root/sim_backend.h"
#include "sim/clock/sim_clock.h"
#include "sim/testing/sim_root.h"

namespace sim {
namespace {

constexpr int64_t kSec = kNsPerSec;
constexpr int64_t kTenYears = int64_t{3652} * 86400 * kSec;
// Room for the scheduler between two readings of a running clock.
constexpr int64_t kSlack = 2 * kSec;

int64_t HostNow() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * kSec + ts.tv_nsec;
}

TEST(ClockArithmeticTest, DeviceTimeFollowsFrequencyAndSlew) {
  ClockParams params;
  params.ref_true_ns = 1000 * kSec;
  params.ref_dev_ns = 5000 * kSec;
  struct Case {
    int64_t freq_ppb;
    int64_t slew_ns;
    int64_t elapsed_ns;
    int64_t expected_dev_ns;  // relative to ref_dev
  } const kCases[] = {
      {0, 0, 10 * kSec, 10 * kSec},
      {1000, 0, 10 * kSec, 10 * kSec + 10000},                  // 1 ppm fast
      {-500, 0, 2 * kSec, 2 * kSec - 1000},                     // 0.5 ppm slow
      {0, 1000000, kSec, kSec + 500000},                        // half of 1 ms after 1 s
      {0, 1000000, 10 * kSec, 10 * kSec + 1000000},             // used up
      {0, -3000000, 2 * kSec, 2 * kSec - 1000000},              // negative, in progress
      {0, 5000000, -kSec, -kSec},                               // before the reference
      {1000, 0, int64_t{315360000} * kSec,                      // ten years without overflow
       int64_t{315360000} * kSec + int64_t{315360000} * 1000},
  };
  for (const Case& c : kCases) {
    params.set_freq = c.freq_ppb * kFreqPerPpb;
    params.slew_ns = c.slew_ns;
    EXPECT_EQ(DeviceTimeAt(params, params.ref_true_ns + c.elapsed_ns) - params.ref_dev_ns,
              c.expected_dev_ns)
        << "freq " << c.freq_ppb << " slew " << c.slew_ns << " elapsed " << c.elapsed_ns;
  }
}

TEST(ClockArithmeticTest, RebaseKeepsTheTimeAndTheRemainingSlew) {
  ClockParams params;
  params.ref_true_ns = 0;
  params.ref_dev_ns = 100 * kSec;
  params.set_freq = 2000 * kFreqPerPpb;
  params.slew_ns = 2000000;
  ClockParams moved = Rebase(params, 3 * kSec);
  EXPECT_EQ(moved.ref_true_ns, 3 * kSec);
  EXPECT_EQ(moved.slew_ns, 2000000 - 1500000);
  for (int64_t t : {3 * kSec, 4 * kSec, 50 * kSec}) {
    EXPECT_EQ(DeviceTimeAt(moved, t), DeviceTimeAt(params, t)) << t;
  }
  EXPECT_EQ(FloorDiv(-1, kSec), -1);
  EXPECT_EQ(FloorDiv(kSec, kSec), 1);
}

// An ideal oscillator and no offset: the device clock runs at true time
// unless a test changes it.
class SimClockTest : public SimRootTest {
 protected:
  void SetUp() override {
    SimRootTest::SetUp();
    SimClock clock(board());
    clock.SetOscillator(FindOscPreset("ideal")->model);
    clock.SetOffsetFromTrue(0);
  }
};

TEST_F(SimClockTest, FreshClockRunsAtHostTime) {
  SimClock clock(board());
  EXPECT_LT(std::llabs(clock.NowNs() - HostNow()), kSlack);
}

TEST_F(SimClockTest, SettingTheDeviceClockLeavesTheHostClockAlone) {
  int64_t host_before = HostNow();
  timeval later{};
  later.tv_sec = static_cast<time_t>((host_before + kTenYears) / kSec);
  ASSERT_EQ(plat::SetTimeOfDay(&later), 0);

  timeval device{};
  plat::GetTimeOfDay(&device);
  EXPECT_LT(std::llabs(static_cast<int64_t>(device.tv_sec) - later.tv_sec), 2);
  EXPECT_LT(std::llabs(HostNow() - host_before), kSlack);
  EXPECT_GT(static_cast<int64_t>(plat::Time()) * kSec - HostNow(), kTenYears - kSlack);
}

// Offset of the device clock from true time while it runs at the true rate.
int64_t OffsetOf(SimClock& clock) {
  ClockParams params = clock.Read().params;
  EXPECT_EQ(params.set_freq, 0);
  EXPECT_EQ(params.slew_ns, 0);
  return params.ref_dev_ns - params.ref_true_ns;
}

TEST_F(SimClockTest, StepMovesTheClockByTheDelta) {
  SimClock clock(board());
  int64_t before = OffsetOf(clock);
  ASSERT_EQ(clock.Step(-3600 * kSec + 250), 0);
  EXPECT_EQ(OffsetOf(clock) - before, -3600 * kSec + 250);
}

TEST_F(SimClockTest, AdjTimeSlewsAndReportsTheRemainingDelta) {
  SimClock clock(board());
  timeval delta{};
  delta.tv_sec = 1;
  delta.tv_usec = 500000;
  timeval old{};
  ASSERT_EQ(clock.AdjTime(&delta, &old), 0);
  EXPECT_EQ(old.tv_sec, 0);
  EXPECT_EQ(old.tv_usec, 0);
  EXPECT_EQ(clock.Read().params.slew_ns, 1500000000);

  // The query reports what is left, in microseconds.
  ASSERT_EQ(clock.AdjTime(nullptr, &old), 0);
  int64_t remaining_us = static_cast<int64_t>(old.tv_sec) * 1000000 + old.tv_usec;
  EXPECT_EQ(remaining_us, clock.Read().params.slew_ns / 1000);
  EXPECT_LE(remaining_us, 1500000);
  EXPECT_GT(remaining_us, 0);

  // A new delta replaces the old one; a negative one is reported with both
  // parts negative; a zero delta ends the slew.
  delta.tv_sec = -1;
  delta.tv_usec = -250000;
  ASSERT_EQ(clock.AdjTime(&delta, &old), 0);
  delta.tv_sec = 0;
  delta.tv_usec = 0;
  ASSERT_EQ(clock.AdjTime(&delta, &old), 0);
  EXPECT_EQ(old.tv_sec, -1);
  EXPECT_LE(old.tv_usec, 0);
  EXPECT_GT(old.tv_usec, -250000 - 1);
  ASSERT_EQ(clock.AdjTime(nullptr, &old), 0);
  EXPECT_EQ(old.tv_sec, 0);
  EXPECT_EQ(old.tv_usec, 0);

  delta.tv_sec = 100000;  // more than adjtime can hold
  EXPECT_EQ(clock.AdjTime(&delta, nullptr), -1);
}

TEST_F(SimClockTest, ProcessesOfOneDeviceShareTheClock) {
  // Two backends on the same root, as two programs of the device have.
  std::unique_ptr<plat::Backend> other = sim::MakeSimBackend(Root());
  SimClock& mine = static_cast<SimClock&>(plat::DeviceClock());
  SimClock& theirs = static_cast<SimClock&>(*other->clock);

  int64_t year = int64_t{86400} * 365 * kSec;
  ASSERT_EQ(mine.Step(year), 0);
  EXPECT_EQ(OffsetOf(theirs), year);
  EXPECT_GT(theirs.NowNs() - HostNow(), year - kSlack);

  theirs.SetFrequencyPpb(-12345);
  EXPECT_EQ(mine.Read().params.set_freq, -12345 * kFreqPerPpb);
  // A program started later sees the same clock.
  SimClock later(board());
  EXPECT_EQ(later.Read().params.ref_dev_ns, mine.Read().params.ref_dev_ns);
  EXPECT_EQ(later.Read().params.ref_true_ns, mine.Read().params.ref_true_ns);
}

TEST_F(SimClockTest, SleepUntilInSecondReachesThePosition) {
  SimClock clock(board());
  clock.SetOffsetFromTrue(int64_t{7} * 86400 * kSec + 123456789);
  for (int64_t position : {int64_t{0}, int64_t{300000000}, int64_t{999000000}}) {
    int64_t before = clock.NowNs();
    int64_t in_second = before - FloorDiv(before, kSec) * kSec;
    int64_t target = before + position - in_second;
    if (target <= before) target += kSec;
    clock.SleepUntilInSecond(position);
    EXPECT_GE(clock.NowNs(), target) << position;
  }
}

// As the board's kernel sleeps a span, a step of the clock back (a leap
// second inserted) while a thread waits for a position does not stretch the
// wait by the step: the thread wakes at the position of the second read
// again. (Before, it slept on to the position after the step.)
TEST_F(SimClockTest, SleepUntilInSecondIsNotStretchedByAStepBack) {
  SimClock clock(board());
  // At least 0.5 s to wait: the step below comes well within it.
  const int64_t start = clock.NowNs();
  const int64_t position = (start - FloorDiv(start, kSec) * kSec + kSec / 2 + kSec / 10) % kSec;
  int64_t target = start - (start - FloorDiv(start, kSec) * kSec) + position;
  if (target - start < kSec / 2) target += kSec;
  std::thread stepper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    SimClock(board()).Step(-kSec);
  });
  clock.SleepUntilInSecond(position);
  stepper.join();
  const int64_t woke = clock.NowNs();
  EXPECT_LT(woke, target) << "slept on through the repeated second";
  EXPECT_GE(woke, target - kSec);
}

TEST_F(SimClockTest, TimeDeviceStepsTheDeviceClock) {
  ASSERT_EQ(plat::System("/sbin/insmod /lib/modules/orb7710mod.ko"), 0);
  SimClock& clock = static_cast<SimClock&>(plat::DeviceClock());
  int64_t before = OffsetOf(clock);
  int fd = plat::Open("/dev/orb_7710_4", O_WRONLY);
  ASSERT_GE(fd, 0);
  const uint8_t record[8] = {0xF0, 0xF1, 0xFF, 0xFF, 0, 0, 0, 0};  // -3600 s
  EXPECT_EQ(plat::Write(fd, record, sizeof record), 8);
  plat::Close(fd);
  EXPECT_EQ(OffsetOf(clock) - before, -3600 * kSec);
}

}  // namespace
}  // namespace sim
