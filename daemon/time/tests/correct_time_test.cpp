// Whole-second steps of the system time through the time device.
#include <gtest/gtest.h>

#include <cstdint>

#include "daemon/hw/tests/hw_fixture.h"
#include "daemon/time/correct_time.h"
#include "platform/clock.h"
#include "platform/commands.h"
#include "sim/board/driver_devices.h"

namespace {

class CorrectTimeTest : public hwtest::HwTest {
 protected:
  int64_t DeviceSeconds() {
    timespec ts{};
    plat::DeviceClock().Now(&ts);
    return static_cast<int64_t>(ts.tv_sec);
  }
};

TEST_F(CorrectTimeTest, StepsWholeSecondsAndHandsTheRestBack) {
  ASSERT_EQ(plat::System("insmod /lib/modules/orb7710mod.ko"), 0);
  for (int32_t seconds : {3600, -7200}) {
    const int64_t before = DeviceSeconds();
    EXPECT_EQ(CorrectSystemTime(seconds, -123456789), -123456789);
    const int64_t moved = DeviceSeconds() - before;
    // A second boundary may pass between the two readings.
    EXPECT_GE(moved, seconds);
    EXPECT_LE(moved, seconds + 1);
  }
  const auto step = sim::ReadState<sim::TimeStepState>(board(), sim::TimeStepState::kFile);
  EXPECT_EQ(step.steps, 2u);
  EXPECT_EQ(step.last_seconds, -7200);
  EXPECT_EQ(step.last_second_word, 0);
  EXPECT_TRUE(Logged("... Correct SystemTime at "));
}

TEST_F(CorrectTimeTest, MissingDeviceIsAFailure) {
  // Without the board's module there is no time device.
  const int64_t before = DeviceSeconds();
  EXPECT_EQ(CorrectSystemTime(5, 42), CORRECT_TIME_FAILED);
  EXPECT_LE(DeviceSeconds() - before, 1);
  EXPECT_TRUE(Logged("CorrectSystemTime: Can't open TIMEDEVICE"));
}

}  // namespace
