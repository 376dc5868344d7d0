// The alarms of the clock discipline: 17 (no sample within "TOSource"),
// 20 (drift above "lMaxCorrDrift" once the interval is long enough) and 23
// (a sample beyond "SynchOnlyOfs"), driven through the state functions.
#include <gtest/gtest.h>

#include "daemon/core/alarms.h"
#include "daemon/hw/tests/hw_fixture.h"
#include "daemon/time/clock_machine.h"
#include "daemon/time/time_sample.h"
#include "platform/clock.h"

namespace {

constexpr int64_t kNsPerMs = 1000000;

class ClockAlarmsTest : public hwtest::HwTest {
 protected:
  void SetUp() override {
    hwtest::HwTest::SetUp();
    ClearAlarm(stAlarm, ALARM_NO_SAMPLE);
    ClearAlarm(stAlarm, ALARM_DRIFT);
    ClearAlarm(stAlarm, ALARM_SYNCH_ONLY);
    ClearTimeSample(STRATUM_UNSYNCHRONISED);
  }
  void TearDown() override {
    ClearAlarm(stAlarm, ALARM_NO_SAMPLE);
    ClearAlarm(stAlarm, ALARM_DRIFT);
    ClearAlarm(stAlarm, ALARM_SYNCH_ONLY);
    hwtest::HwTest::TearDown();
  }
  // A full sample in the running phase, taken early in a second.
  static tstClock RunningWithSample(int32_t offset_ms, uint32_t synch_only_ms) {
    tstClock c;
    c.eState = CLOCK_NEW_SAMPLE;
    c.bRunning = true;
    c.stTime.lSynchOnlyOfs = synch_only_ms;
    c.stSample.stOffset = {0, offset_ms * static_cast<int32_t>(kNsPerMs)};
    c.stSample.bySource = 2;
    c.stSample.byType = SAMPLE_TYPE_FULL;
    stTimeSample.bySampleType.store(SAMPLE_TYPE_FULL);
    plat::DeviceClock().SleepUntilInSecond(10 * kNsPerMs);
    return c;
  }
};

TEST_F(ClockAlarmsTest, DriftAlarmNeedsALongIntervalAndADriftAboveTheLimit) {
  struct Case {
    uint32_t interval_s;
    float drift;  // s/s
    bool alarm;
  };
  const Case cases[] = {
      {599, 1e-6f, false},   // interval too short to judge
      {600, 1e-6f, true},    // 1000 ns/s above 500
      {600, -1e-6f, true},   // either direction
      {7200, 4e-7f, false},  // 400 ns/s within the limit
  };
  for (const Case& k : cases) {
    tstClock c;
    c.stQuartz.lMaxCorrDrift = 500;
    c.lInterval = k.interval_s;
    c.fLastDrift = k.drift;
    c.eState = CLOCK_DRIFT_ALARM;
    StepDriftAlarm(c);
    EXPECT_EQ(IsAlarmSet(stAlarm, ALARM_DRIFT), k.alarm) << k.interval_s << " s, " << k.drift;
    EXPECT_EQ(c.eState, CLOCK_CORRECTION);
  }
}

TEST_F(ClockAlarmsTest, SampleBeyondSynchOnlyOffsetIsDroppedWithAlarm23) {
  tstClock far = RunningWithSample(20, 10);
  StepNewSample(far);
  EXPECT_TRUE(IsAlarmSet(stAlarm, ALARM_SYNCH_ONLY));
  EXPECT_EQ(stTimeSample.bySampleType.load(), SAMPLE_TYPE_NONE);
  EXPECT_EQ(far.eState, CLOCK_IDLE);
  EXPECT_EQ(far.nSamples, 0u);

  tstClock near = RunningWithSample(5, 10);
  StepNewSample(near);
  EXPECT_FALSE(IsAlarmSet(stAlarm, ALARM_SYNCH_ONLY));
  EXPECT_EQ(near.eState, CLOCK_EVALUATE);
  EXPECT_EQ(near.nSamples, 1u);
}

TEST_F(ClockAlarmsTest, NoSampleAfterTheSourceTimeOutRaisesAlarm17) {
  struct Case {
    uint32_t to_source_min;
    int64_t timeout_from_now_s;
    bool alarm;
  };
  const Case cases[] = {
      {1, -5, true},    // time-out passed
      {1, 60, false},   // still within it
      {0, -5, false},   // 0: no time-out
  };
  for (const Case& k : cases) {
    ClearAlarm(stAlarm, ALARM_NO_SAMPLE);
    tstClock c;
    c.eState = CLOCK_IDLE;
    c.stTime.lTOSource = k.to_source_min;
    // The idle evaluation runs once a second from 700 ms on.
    plat::DeviceClock().SleepUntilInSecond(710 * kNsPerMs);
    c.lSourceTimeout = ClockNow() + k.timeout_from_now_s;
    StepIdle(c);
    EXPECT_EQ(c.eState, CLOCK_IDLE_QUALITY) << k.to_source_min << " min";
    EXPECT_EQ(IsAlarmSet(stAlarm, ALARM_NO_SAMPLE), k.alarm) << k.to_source_min << " min";
  }
}

}  // namespace
