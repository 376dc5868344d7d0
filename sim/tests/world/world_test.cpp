// The world of a root: shared by its processes, placed, sped up and given
// leap seconds; the device clock and the RTC follow a placement, waits of
// true time follow a change of speed.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <thread>

#include "sim/board/rtc.h"
#include "sim/clock/clock_state.h"
#include "sim/clock/sim_clock.h"
#include "sim/testing/sim_root.h"
#include "sim/world/world.h"
#include "sim/world/world_binding.h"

namespace sim {
namespace {

constexpr int64_t kSec = kNsPerSec;
constexpr int64_t kSlack = 2 * kSec;  // room for the scheduler between readings
constexpr int64_t kMarch2027 = 1806195480;  // 2027-03-28T00:58:00Z

class WorldTest : public SimRootTest {
 protected:
  WorldState& world() { return *BoundWorld(); }
};

TEST_F(WorldTest, FreshWorldRunsAtHostTime) {
  ASSERT_NE(BoundWorld(), nullptr);
  EXPECT_LT(std::llabs(TrueNow() - HostNow()), kSlack);
  EXPECT_LT(std::llabs(UtcOfTrue(TrueNow()) - HostNow()), kSlack);
  EXPECT_EQ(WorldPlacement(), 0);
}

TEST_F(WorldTest, PlacementMovesUtcButNotTrueTime) {
  int64_t true_before = TrueNow();
  PlaceWorld(world(), kMarch2027 * kSec);
  int64_t true_after = TrueNow();
  EXPECT_LT(true_after - true_before, kSlack);
  EXPECT_GE(true_after, true_before);
  int64_t utc = UtcOfTrue(true_after);
  EXPECT_GE(utc, kMarch2027 * kSec);
  EXPECT_LT(utc, kMarch2027 * kSec + kSlack);
  EXPECT_EQ(TrueOfUtc(utc), true_after);
}

// A child process (another program of the device) sees what the parent set.
TEST_F(WorldTest, ProcessesOfTheRootShareTheWorld) {
  PlaceWorld(world(), kMarch2027 * kSec);
  ASSERT_TRUE(SetWorldSpeed(world(), 10 * kSpeedUnit));
  ASSERT_TRUE(ScheduleWorldLeap(world(), 1814400000, +1));
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    WorldState mine(WorldPath(Root()));
    WorldParams p = mine.Load();
    bool same = p.speed == 10 * kSpeedUnit && p.leap_count == 1 && p.leaps[0].utc_s == 1814400000 &&
                p.leaps[0].direction == 1 && p.placement_ns == world().Load().placement_ns;
    ::_exit(same ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(WorldTest, SpeedMultipliesTrueTimeWithoutAJump) {
  WorldParams p = FreshWorld(1000 * kSec);
  p.speed = 10 * kSpeedUnit;
  EXPECT_EQ(TrueAtHost(p, 1003 * kSec), 1030 * kSec);
  EXPECT_EQ(HostSpanOf(p, 30 * kSec), 3 * kSec);
  p.speed = kSpeedUnit / 2;
  EXPECT_EQ(TrueAtHost(p, 1003 * kSec), 1001 * kSec + kSec / 2);
  EXPECT_EQ(HostSpanOf(p, 1), 2);

  int64_t before = TrueNow();
  ASSERT_TRUE(SetWorldSpeed(world(), 1000 * kSpeedUnit));
  int64_t after = TrueNow();
  EXPECT_GE(after, before);
  EXPECT_LT(after - before, 1000 * kSlack);
  EXPECT_FALSE(SetWorldSpeed(world(), 0));
  EXPECT_FALSE(SetWorldSpeed(world(), kMaxSpeed + 1));
}

// A wait of 200 s of true time at speed 1 ends soon after the world runs
// 10000 times as fast: it does not sleep out its host time.
TEST_F(WorldTest, WaitInProgressFollowsASpeedChange) {
  std::atomic<bool> done{false};
  int64_t start = TrueNow();
  std::thread sleeper([&] {
    SleepTrue(200 * kSec);
    done.store(true);
  });
  while (TrueNow() - start < kSec / 10) SleepTrue(kSec / 100);
  ASSERT_FALSE(done.load());
  ASSERT_TRUE(SetWorldSpeed(world(), kMaxSpeed));
  sleeper.join();
  EXPECT_GE(TrueNow() - start, 200 * kSec);
}

TEST_F(WorldTest, DeviceClockAndRtcKeepTheirOffsetFromUtcWhenPlaced) {
  SimClock clock(board());
  clock.SetOffsetFromTrue(5 * kSec);
  ClockReading before = clock.Read();
  RtcStatus rtc_before = ReadRtcStatus(board());
  PlaceWorld(world(), kMarch2027 * kSec);
  ClockReading after = clock.Read();
  RtcStatus rtc_after = ReadRtcStatus(board());
  int64_t offset_before = before.device_ns - before.utc_ns;
  int64_t offset_after = after.device_ns - after.utc_ns;
  EXPECT_LT(std::llabs(offset_after - offset_before), kSec / 1000);  // the oscillator's error
  EXPECT_GE(after.utc_ns, kMarch2027 * kSec);
  EXPECT_LT(after.utc_ns, kMarch2027 * kSec + kSlack);
  int64_t rtc_offset_before = rtc_before.seconds - before.utc_ns / kSec;
  int64_t rtc_offset_after = rtc_after.seconds - after.utc_ns / kSec;
  EXPECT_LE(std::llabs(rtc_offset_after - rtc_offset_before), 1);
  EXPECT_EQ(DeviceTimeAtTrue(board(), after.true_ns), after.device_ns);
}

TEST_F(WorldTest, LeapTableOfTheWorld) {
  WorldLeap leap;
  EXPECT_FALSE(NextWorldLeap(0, &leap));
  // Any instant of the day after names the midnight that ends the day before.
  ASSERT_TRUE(ScheduleWorldLeap(world(), 1814400000 + 3600, +1));
  ASSERT_TRUE(ScheduleWorldLeap(world(), 1830297600, -1));
  ASSERT_TRUE(NextWorldLeap(0, &leap));
  EXPECT_EQ(leap.utc_s, 1814400000);
  EXPECT_EQ(leap.direction, 1);
  ASSERT_TRUE(ScheduleWorldLeap(world(), 1814400000, 0));  // removed
  ASSERT_TRUE(NextWorldLeap(0, &leap));
  EXPECT_EQ(leap.utc_s, 1830297600);
  EXPECT_EQ(leap.direction, -1);
  EXPECT_FALSE(ScheduleWorldLeap(world(), 1830297600, 2));
  for (int day = 0; day < static_cast<int>(kMaxWorldLeaps) - 1; ++day) {
    EXPECT_TRUE(ScheduleWorldLeap(world(), int64_t{1900000000} + day * 86400, 1));
  }
  EXPECT_FALSE(ScheduleWorldLeap(world(), 2000000000, 1));  // full
}

}  // namespace
}  // namespace sim
