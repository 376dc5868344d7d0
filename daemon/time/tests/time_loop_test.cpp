// The running loop: the work of a second boundary, a change of the time
// settings, the RTC difference after a step and the RTC trim, and the
// thread itself from its start to the running loop and its stop.
#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <functional>
#include <thread>

#include "daemon/core/threads.h"
#include "daemon/hw/hw_fram.h"
#include "daemon/time/tests/time_fixture.h"
#include "daemon/time/time_alarms.h"
#include "daemon/time/time_steps.h"
#include "shared_data/data_offsets.h"
#include "sim/board/rtc.h"

namespace {

using timetest::TimeStateTest;

bool WaitFor(const std::function<bool()>& condition) {
  for (int i = 0; i < 30000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

class TimeLoopTest : public TimeStateTest {};

TEST_F(TimeLoopTest, SecondBoundaryPublishesAndCountsOncePerSecond) {
  SetORBState(ORB_STATE_RED_SLAVE);
  byStratumORB.store(5);
  state_.nState = TIME_SECOND;
  state_.nSynchCounter = 10;
  state_.nSourceTimeout = 10;
  state_.nNTPAlarmCounter = 10;
  state_.nNTPQueryCounter = 10;
  state_.nRTCDiffCounter = 10;
  for (int i = 0; i < 5 && state_.nState == TIME_SECOND; ++i) TimeStep(state_);
  ASSERT_EQ(state_.nState, TIME_SELECT);
  EXPECT_EQ(AreaByte(OFS_TINFO_STRATUM), 5);
  EXPECT_EQ(AreaByte(OFS_TINFO_RED_STATE), 2);
  for (int counter : {state_.nSynchCounter, state_.nSourceTimeout, state_.nNTPAlarmCounter,
                      state_.nNTPQueryCounter, state_.nRTCDiffCounter}) {
    EXPECT_EQ(counter, 9);
  }
  // Back at the boundary within the same second: nothing is done twice.
  state_.nState = TIME_SECOND;
  TimeStep(state_);
  EXPECT_EQ(state_.nState, TIME_SECOND);
  EXPECT_EQ(state_.nSynchCounter, 9);
}

TEST_F(TimeLoopTest, ChangedSettingsAreReloadedAndNTPRestartedWhenTheSourceLeavesNTP) {
  state_.nState = TIME_SECOND;
  state_.stTime.bySourceType = 3;
  state_.stWork.bPhase = true;
  for (int alarm : {ALARM_SLAVE_OFFSET, ALARM_SOURCE_TIMEOUT, ALARM_NTP_BACKUP}) SetAlarm(stAlarm, alarm);
  RaiseConfigChanged(CFG_CHANGED_TIME);
  TimeStep(state_);
  EXPECT_EQ(state_.nState, TIME_WAIT_SLEW);
  EXPECT_FALSE(TestConfigChanged(CFG_CHANGED_TIME));
  EXPECT_EQ(state_.stTime.bySourceType, 0);  // no configuration file: the default
  EXPECT_TRUE(TestConfigChanged(CFG_CHANGED_NTP));
  EXPECT_TRUE(TakeQuartzReload());
  EXPECT_FALSE(state_.stWork.bPhase);
  for (int alarm : {ALARM_SLAVE_OFFSET, ALARM_SOURCE_TIMEOUT, ALARM_NTP_BACKUP}) EXPECT_FALSE(Alarm(alarm));
}

TEST_F(TimeLoopTest, AfterAStepWaitsForTheClockThenTakesANewRTCDifference) {
  sim::SetRtcTime(board(), DeviceSeconds() - 500);
  stTimeSample.bySampleType.store(SAMPLE_TYPE_FULL);
  state_.nState = TIME_AFTER_STEP;
  TimeStep(state_);
  EXPECT_EQ(state_.nState, TIME_AFTER_STEP);
  EXPECT_FALSE(TestORBState(ORB_STATE_TIME_SET));
  stTimeSample.bySampleType.store(SAMPLE_TYPE_NONE);  // P_Clock took it
  TimeStep(state_);
  EXPECT_EQ(state_.nState, TIME_NTP_ALARM);
  EXPECT_TRUE(TestORBState(ORB_STATE_TIME_SET));
  EXPECT_EQ(state_.nRTCDiffCounter, TIME_RTC_DIFF_COUNT);
  EXPECT_EQ(state_.nSynchCounter, TIME_SYNCH_COUNT);
  timeval saved{0, 0};
  ASSERT_EQ(ReadRTCDiff(saved), 0);
  EXPECT_NEAR(static_cast<double>(saved.tv_sec), 500.0, 1.0);
  EXPECT_EQ(saved.tv_sec, state_.stRTCDiff.tv_sec);
}

TEST_F(TimeLoopTest, TrimLearntAfterTwoHoursOfDifferences) {
  state_.nState = TIME_RTC_TRIM;
  state_.llDriftSum = 5000;
  TimeStep(state_);  // the first visit only starts the interval
  EXPECT_TRUE(state_.bTrimStarted);
  EXPECT_EQ(state_.llDriftSum, 0);
  EXPECT_EQ(state_.nState, TIME_SECOND);
  int8_t trim = 99;
  ASSERT_EQ(ReadRTCTrim(trim), 0);
  EXPECT_EQ(trim, 0);

  state_.llTrimStart = DeviceSeconds() - 7200;
  state_.llDriftSum = -72000;  // the RTC gained 10 µs per second
  state_.nState = TIME_RTC_TRIM;
  TimeStep(state_);
  ASSERT_EQ(ReadRTCTrim(trim), 0);
  EXPECT_EQ(trim, -10);
  EXPECT_EQ(state_.llDriftSum, 0);
  // The next interval moves the stored trim one step towards the rate.
  state_.llTrimStart = DeviceSeconds() - 7200;
  state_.llDriftSum = -7200 * 20;
  state_.nState = TIME_RTC_TRIM;
  TimeStep(state_);
  ASSERT_EQ(ReadRTCTrim(trim), 0);
  EXPECT_EQ(trim, -11);
}

TEST_F(TimeLoopTest, ThreadTakesTheRTCTimeAndRunsTheSecondLoopUntilStopped) {
  sim::SetRtcTime(board(), DeviceSeconds() - 1000);
  ASSERT_EQ(SaveRTCDiff(timeval{1000, 0}), 0);
  byStratumORB.store(7);
  SetORBState(ORB_STATE_CONFIGURED);
  pthread_t thread;
  ASSERT_EQ(StartTime(thread), 1);
  // The RTC time is posted, and the second boundary publishes the stratum.
  EXPECT_TRUE(WaitFor([] { return TestORBState(ORB_STATE_TIME_SET); }));
  EXPECT_TRUE(WaitFor([this] { return AreaByte(OFS_TINFO_STRATUM) == 7; }));
  byStratumORB.store(8);  // only the second boundary publishes it again
  EXPECT_TRUE(WaitFor([this] { return AreaByte(OFS_TINFO_STRATUM) == 8; }));
  EXPECT_EQ(Steps().steps, 1u);
  EXPECT_TRUE(QuartzReloadRaised());
  EXPECT_EQ(StopTime(), 1);
  EXPECT_EQ(pthread_join(thread, nullptr), 0);
  EXPECT_FALSE(sim::TimeBaseEnabled(board()));
  TakeQuartzReload();
}

}  // namespace
