// The leap-second step of the second boundary: warning, step, the mode back
// to off, and the automatic mode's detection.
#include <gtest/gtest.h>

#include <cstring>

#include "daemon/time/tests/time_fixture.h"
#include "daemon/time/time_leap.h"
#include "shared_data/data_offsets.h"

namespace {

using timetest::TimeStateTest;

constexpr uint32_t kFirstJuly = 1782864000;  // 01.07.2026 00:00:00 UTC

class TimeLeapStepTest : public TimeStateTest {};

TEST_F(TimeLeapStepTest, InsertedSecondWarnsFrom23OClockAndStepsBackAtMidnight) {
  state_.stTime.byLeapMode = LEAP_MODE_INSERT;
  state_.stTime.lLeapDate = kFirstJuly;
  LeapSecondStep(state_, kFirstJuly - 3601, 0);
  EXPECT_FALSE(TestORBState(ORB_STATE_LEAP_WARNING));
  EXPECT_EQ(byLeapSec.load(), 0);

  LeapSecondStep(state_, kFirstJuly - 3600, 0);  // 30.06. 23:00:00
  EXPECT_TRUE(TestORBState(ORB_STATE_LEAP_WARNING));
  EXPECT_EQ(byLeapSec.load(), 1);
  EXPECT_TRUE(Logged("P_Time: Leap warning on"));
  LeapSecondStep(state_, kFirstJuly - 1, 0);
  EXPECT_TRUE(TestORBState(ORB_STATE_LEAP_WARNING));
  EXPECT_EQ(Steps().steps, 0u);

  LeapSecondStep(state_, kFirstJuly, 0);  // 01.07. 00:00:00
  EXPECT_FALSE(TestORBState(ORB_STATE_LEAP_WARNING));
  EXPECT_EQ(byLeapSec.load(), 0);
  EXPECT_TRUE(Logged("P_Time: Leap warning off"));
  EXPECT_TRUE(Logged("P_Time: we insert leap second 1"));
  EXPECT_EQ(Steps().steps, 1u);
  EXPECT_EQ(Steps().last_seconds, -1);
  // The mode returns to off through the settings.
  EXPECT_EQ(AreaByte(OFS_TIME_LEAP_SEC_MODE), 0);
  EXPECT_EQ(AreaByte(OFS_TIME_CHANGED), 1);
  // The second after the step reads 23:59:59 and midnight again: one step only.
  LeapSecondStep(state_, kFirstJuly - 1, 0);
  LeapSecondStep(state_, kFirstJuly, 0);
  EXPECT_EQ(Steps().steps, 1u);
  EXPECT_FALSE(TestORBState(ORB_STATE_LEAP_WARNING));
}

TEST_F(TimeLeapStepTest, DeletedSecondStepsForward) {
  state_.stTime.byLeapMode = LEAP_MODE_DELETE;
  state_.stTime.lLeapDate = kFirstJuly;
  LeapSecondStep(state_, kFirstJuly - 10, 0);
  EXPECT_EQ(byLeapSec.load(), 255);
  LeapSecondStep(state_, kFirstJuly, 0);
  EXPECT_TRUE(Logged("P_Time: we insert leap second -1"));
  EXPECT_EQ(Steps().last_seconds, 1);
}

TEST_F(TimeLeapStepTest, AutomaticModeTakesTheReceiversAnnouncementInTheLastHour) {
  state_.stTime.byLeapMode = LEAP_MODE_AUTO;
  state_.byReceiverLeap = 1;
  LeapSecondStep(state_, kFirstJuly - 3600, 0);  // too early
  EXPECT_EQ(state_.byLeapDetected, 0);
  EXPECT_FALSE(TestORBState(ORB_STATE_LEAP_WARNING));

  LeapSecondStep(state_, kFirstJuly - 3599, 0);
  EXPECT_EQ(state_.byLeapDetected, 1);
  EXPECT_TRUE(Logged("P_Time: Leap detected on DCF"));
  char date[21] = {};
  poConfigData->GetConfigString(OFS_TIME_LEAP_SEC_DATE, date, 20);
  EXPECT_STREQ(date, "00:00:00 01.07.26");
  EXPECT_EQ(AreaByte(OFS_TIME_CHANGED), 1);
  EXPECT_TRUE(TestORBState(ORB_STATE_LEAP_WARNING));
  EXPECT_EQ(byLeapSec.load(), 1);
  EXPECT_EQ(CheckLeapSecondWarn(kFirstJuly - 1), 1);

  LeapSecondStep(state_, kFirstJuly, 0);
  EXPECT_EQ(Steps().last_seconds, -1);
  // The automatic mode stays on, and midnight read again after the step
  // back is no second leap.
  EXPECT_EQ(state_.stTime.byLeapMode, LEAP_MODE_AUTO);
  WriteFile("/var/log/orb.log", "");
  LeapSecondStep(state_, kFirstJuly - 1, 0);
  // The second read again is the leap second: the warning stays off (the
  // DCF outputs would otherwise leave second 0 of the new minute without
  // pulse).
  EXPECT_FALSE(TestORBState(ORB_STATE_LEAP_WARNING));
  EXPECT_EQ(byLeapSec.load(), 0);
  EXPECT_FALSE(Logged("P_Time: Leap warning on"));
  LeapSecondStep(state_, kFirstJuly, 0);
  EXPECT_EQ(Steps().steps, 1u);
  EXPECT_FALSE(Logged("Insert leap second wrong mode"));
}

// A busy device may reach its first pass of a second only after that
// second: the pass after midnight still inserts the second, once; a device
// that was not running across midnight does not.
TEST_F(TimeLeapStepTest, PassMissedAtMidnightStillStepsOnceAfterIt) {
  state_.stTime.byLeapMode = LEAP_MODE_INSERT;
  state_.stTime.lLeapDate = kFirstJuly;
  LeapSecondStep(state_, kFirstJuly - 1, 0);
  LeapSecondStep(state_, kFirstJuly + 1, 0);
  EXPECT_TRUE(Logged("P_Time: we insert leap second 1"));
  EXPECT_EQ(Steps().steps, 1u);
  EXPECT_EQ(Steps().last_seconds, -1);
  LeapSecondStep(state_, kFirstJuly, 0);
  LeapSecondStep(state_, kFirstJuly + 1, 0);
  EXPECT_EQ(Steps().steps, 1u);
}

TEST_F(TimeLeapStepTest, DeviceStartedAfterTheDateDoesNotStep) {
  state_.stTime.byLeapMode = LEAP_MODE_INSERT;
  state_.stTime.lLeapDate = kFirstJuly;
  LeapSecondStep(state_, kFirstJuly + 5, 0);
  EXPECT_EQ(Steps().steps, 0u);
  EXPECT_FALSE(Logged("P_Time: we insert leap second 1"));
  EXPECT_EQ(AreaByte(OFS_TIME_LEAP_SEC_MODE), 0);
}

TEST_F(TimeLeapStepTest, WarningEndsWhenTheModeIsSwitchedOff) {
  state_.stTime.byLeapMode = LEAP_MODE_INSERT;
  state_.stTime.lLeapDate = kFirstJuly;
  LeapSecondStep(state_, kFirstJuly - 100, 0);
  EXPECT_TRUE(TestORBState(ORB_STATE_LEAP_WARNING));
  state_.stTime.byLeapMode = LEAP_MODE_OFF;
  LeapSecondStep(state_, kFirstJuly - 99, 0);
  EXPECT_FALSE(TestORBState(ORB_STATE_LEAP_WARNING));
  EXPECT_EQ(byLeapSec.load(), 0);
}

}  // namespace
