// The first acquisition: the RTC check and the time from the RTC, the time
// set by hand, the first time from the receiver or the partner, and the
// wait for a valid time when no source gives one.
#include <gtest/gtest.h>

#include "daemon/config/config_handover.h"
#include "daemon/hw/hw_fram.h"
#include "daemon/hw/hw_rtc.h"
#include "daemon/time/tests/time_fixture.h"
#include "daemon/time/time_alarms.h"
#include "daemon/time/time_steps.h"
#include "shared_data/data_offsets.h"
#include "sim/board/rtc.h"

namespace {

using timetest::TimeStateTest;

class TimeFirstTest : public TimeStateTest {};

TEST_F(TimeFirstTest, RTCBefore2000OrUnreadableRaisesAlarm18AndIsSetTo2000) {
  // 1999-12-31 23:59:59 cannot stay in the chip (it counts from 2000).
  sim::SetRtcTime(board(), 1700000000);
  TakeRTCReading(state_, 0, 946684799);
  EXPECT_TRUE(Alarm(ALARM_NO_VALID_TIME));
  EXPECT_EQ(state_.nState, TIME_FIRST);
  const int64_t rtc = sim::ReadRtcStatus(board()).seconds;
  EXPECT_GE(rtc, kRtcDefaultTime);
  EXPECT_LE(rtc, kRtcDefaultTime + 2);

  ClearAllAlarms(stAlarm);
  TakeRTCReading(state_, -1, 0);
  EXPECT_TRUE(Logged("ERROR: P_Time : No time from RTC"));
  EXPECT_TRUE(Alarm(ALARM_NO_VALID_TIME));
  EXPECT_EQ(state_.nState, TIME_FIRST);
}

TEST_F(TimeFirstTest, ValidRTCGoesOnToTheRTCTimeUnlessTheRTCModeIsOff) {
  TakeRTCReading(state_, 0, kRtcDefaultTime);
  EXPECT_EQ(state_.nState, TIME_FROM_RTC);
  state_.stTime.byRTCMode = 0;
  TakeRTCReading(state_, 0, 1700000000);
  EXPECT_EQ(state_.nState, TIME_FIRST);
  EXPECT_FALSE(Alarm(ALARM_NO_VALID_TIME));
}

// System time minus RTC time in ns, as the two clocks stand now.
int64_t SystemMinusRTC(sim::Board& board) {
  timespec now{};
  plat::DeviceClock().Now(&now);
  const sim::RtcStatus rtc = sim::ReadRtcStatus(board);
  return (static_cast<int64_t>(now.tv_sec) - rtc.seconds) * 1000000000 + now.tv_nsec - rtc.nanoseconds;
}

TEST_F(TimeFirstTest, TimeFromRTCStepsToTheSavedDifferenceWithTheDriftCorrection) {
  const int64_t rtc = DeviceSeconds() - 100000;
  sim::SetRtcTime(board(), rtc);
  // When the time was last right the system was 3600.25 s ahead of the RTC;
  // 1000 s ago at a trim of 100 µs/s.
  ASSERT_EQ(SaveRTCDiff(timeval{103600, 250000}), 0);
  ASSERT_EQ(SaveRTCLastCorrTime(static_cast<uint32_t>(rtc - 1000)), 0);
  ASSERT_EQ(SaveRTCTrim(100), 0);

  TimeFromRTC(state_);

  EXPECT_EQ(state_.nState, TIME_FIRST);
  EXPECT_EQ(Steps().steps, 1u);
  EXPECT_EQ(stTimeSample.bySampleType.load(), SAMPLE_TYPE_FULL);
  EXPECT_EQ(stTimeSample.bySource.load(), 0);
  EXPECT_EQ(stTimeSample.lOffsetS.load(), 0);
  EXPECT_TRUE(TestORBState(ORB_STATE_TIME_SET));
  // Whole seconds stepped, the rest left to the clock discipline: together
  // they make the saved difference plus 0.1 s of drift.
  const int64_t reached = SystemMinusRTC(board()) + stTimeSample.lOffsetNs.load();
  EXPECT_NEAR(static_cast<double>(reached), 103600.35e9, 30e6);
  EXPECT_FALSE(Alarm(ALARM_NO_VALID_TIME));
}

TEST_F(TimeFirstTest, NoSavedDifferenceIsLoggedWithAlarm18AndNoStep) {
  ASSERT_EQ(SaveRTCDiff(timeval{0, 0}), 0);
  TimeFromRTC(state_);
  EXPECT_TRUE(Logged("P_Time : No RTC diff available"));
  EXPECT_TRUE(Alarm(ALARM_NO_VALID_TIME));
  EXPECT_EQ(Steps().steps, 0u);
  EXPECT_FALSE(TestORBState(ORB_STATE_TIME_SET));
  EXPECT_EQ(state_.nState, TIME_FIRST);
}

TEST_F(TimeFirstTest, TimeSetByHandStepsAndPostsASampleOfSource10) {
  for (int entry : {TIME_FIRST, TIME_SELECT}) {
    SCOPED_TRACE(entry);
    ClearTimeSample(STRATUM_UNSYNCHRONISED);
    SetAlarm(stAlarm, ALARM_NO_VALID_TIME);
    stManualTimeDiff.Set(timeval{-3600, 250000});
    RaiseConfigChanged(CFG_CHANGED_MANUAL_TIME);
    state_.nNTPQueryCounter = 3;
    state_.nState = entry;
    TimeStep(state_);
    EXPECT_EQ(state_.nState, TIME_AFTER_STEP);
    EXPECT_FALSE(TestConfigChanged(CFG_CHANGED_MANUAL_TIME));
    EXPECT_FALSE(Alarm(ALARM_NO_VALID_TIME));
    EXPECT_EQ(Steps().last_seconds, -3600);
    EXPECT_EQ(stTimeSample.bySampleType.load(), SAMPLE_TYPE_FULL);
    EXPECT_EQ(stTimeSample.bySource.load(), 10);
    EXPECT_EQ(stTimeSample.byStratum.load(), 0);
    EXPECT_EQ(stTimeSample.lOffsetNs.load(), 250000000);
    EXPECT_EQ(state_.nNTPQueryCounter, TIME_NTP_QUERY_COUNT);
  }
  stManualTimeDiff.Set(timeval{0, 0});
}

TEST_F(TimeFirstTest, FirstTimeFromTheReceiverOrThePartner) {
  struct Case {
    bool slave;
    uint8_t source_type;
    int input;
    uint8_t source;
    int32_t last_time_slot;
  };
  const Case cases[] = {{false, 1, 2, 1, OFS_TINFO_DCF_LASTTIME},
                        {false, 2, 2, 2, OFS_TINFO_DCF_LASTTIME},
                        {true, 1, 1, 9, OFS_TINFO_LINK_LASTTIME}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.source});
    ResetShared();
    if (c.slave) SetORBState(ORB_STATE_RED_SLAVE);
    byStratumLink.store(4);
    state_.stTime.bySourceType = c.source_type;
    state_.nState = TIME_FIRST;
    const uint32_t second = 1700000000;
    timetest::Telegram t = timetest::TelegramOff(second, 5300000);  // 5.3 s ahead
    t.satellites = 7;
    Put(c.input, t);
    const uint32_t steps = Steps().steps;
    TimeFirst(state_);
    EXPECT_EQ(state_.nState, TIME_WAIT_VALID);
    EXPECT_EQ(Steps().steps, steps + 1);
    EXPECT_EQ(Steps().last_seconds, 5);
    EXPECT_EQ(stTimeSample.bySource.load(), c.source);
    EXPECT_EQ(stTimeSample.bySampleType.load(), SAMPLE_TYPE_FULL);
    EXPECT_EQ(stTimeSample.lOffsetNs.load(), 300000000);
    EXPECT_EQ(stTimeSample.byStratum.load(), c.slave ? 4 : 0);
    EXPECT_EQ(static_cast<uint32_t>(AreaLong(c.last_time_slot)), second + 5);
  }
  // The receiver's input got the source season before its read.
  EXPECT_GE(Input(2).season_writes, 2u);
}

TEST_F(TimeFirstTest, ReceiverSilentThroughTheStartCountRaisesAlarm18UntilATelegramComes) {
  // A system time before 2001, and a receiver that sends nothing.
  const int64_t before = DeviceSeconds();
  ASSERT_EQ(plat::DeviceClock().Step((900000000 - before) * 1000000000LL), 0);
  state_.stTime.bySourceType = 1;
  state_.nStartCounter = 1;  // the last of the 1200 passes
  state_.nState = TIME_FIRST;
  for (int pass = 0; pass < 4; ++pass) TimeStep(state_);  // 2, 5, 2, 5
  EXPECT_EQ(state_.nState, TIME_FIRST);
  EXPECT_TRUE(Alarm(ALARM_NO_VALID_TIME));
  EXPECT_EQ(state_.nStartCounter, 1);
  // NTP gives nothing: no backup, no step.
  EXPECT_FALSE(Logged("First time NTP as backup"));
  EXPECT_FALSE(TestORBState(ORB_STATE_NTP_BACKUP));
  EXPECT_FALSE(Alarm(ALARM_NTP_BACKUP));
  EXPECT_EQ(Steps().steps, 0u);

  // The first telegram sets the time; then it counts as valid.
  const uint32_t now = static_cast<uint32_t>(DeviceSeconds());
  Put(2, timetest::TelegramOff(now, (static_cast<int64_t>(before) - now) * 1000000));
  TimeStep(state_);
  EXPECT_EQ(state_.nState, TIME_WAIT_VALID);
  EXPECT_EQ(Steps().steps, 1u);
  TimeStep(state_);
  EXPECT_EQ(state_.nState, TIME_WAIT_SLEW);
  EXPECT_FALSE(Alarm(ALARM_NO_VALID_TIME));
  EXPECT_EQ(state_.nRTCDiffCounter, TIME_RTC_DIFF_FIRST);
}

TEST_F(TimeFirstTest, NoSourceWithoutRTCWaitsInTheFirstState) {
  state_.stTime.byRTCMode = 0;
  state_.nState = TIME_FIRST;
  TimeFirst(state_);
  EXPECT_EQ(state_.nState, TIME_FIRST);
  // A change of the time settings goes back to loading them.
  RaiseConfigChanged(CFG_CHANGED_TIME);
  TimeFirst(state_);
  EXPECT_EQ(state_.nState, TIME_WAIT_CONFIG);
}

}  // namespace
