// The slave of a redundant pair: its stratum in the hand-over, the partner's
// sample and the offset check with alarms 33 and 34.
#include <gtest/gtest.h>

#include "daemon/time/tests/time_fixture.h"
#include "daemon/time/time_alarms.h"
#include "daemon/time/time_slave.h"
#include "daemon/time/time_steps.h"
#include "shared_data/data_offsets.h"

namespace {

using timetest::TimeStateTest;

constexpr int64_t kNow = 1700000041;  // second 1 of its minute

class TimeSlaveCheckTest : public TimeStateTest {
 protected:
  // Clears the work sample before setting type and offset, so stratum and the other fields are 0
  // in each case.
  void Sample(uint8_t type, int32_t s, int32_t ns) {
    state_.stWork = tstTimeWork{};
    state_.stWork.byType = type;
    state_.stWork.lOffsetS = s;
    state_.stWork.lOffsetNs = ns;
  }
};

TEST_F(TimeSlaveCheckTest, TooBigFullSamplesRaiseAlarm33AfterTenAndHalfAnHour) {
  // The last good slave sample lies 1801 s back, past the 1800 s that keep alarm 33 off.
  state_.lOffsetSlave = 1000;  // 1 ms
  state_.llLastGoodSlave = kNow - 1801;
  // Full and NTP backup samples of 1 s and 1 µs both count as too big; ten failures are held and
  // the eleventh raises alarm 33.
  for (int i = 1; i <= 11; ++i) {
    Sample(i % 2 == 0 ? SAMPLE_TYPE_FULL : SAMPLE_TYPE_NTP_BACKUP, 1, 1000);
    CheckSlaveOffset(state_, kNow);
    EXPECT_EQ(Alarm(ALARM_SLAVE_OFFSET), i == 11) << i;
  }
  EXPECT_TRUE(Logged("P_Time: Slave Offset too big full"));
  // Phase samples are not counted.
  Sample(SAMPLE_TYPE_PHASE, 0, 5000000);
  CheckSlaveOffset(state_, kNow);
  EXPECT_EQ(state_.nSlaveFailCount, 11);
  // A good one clears the alarm and the count.
  Sample(SAMPLE_TYPE_FULL, 0, -1000000);
  CheckSlaveOffset(state_, kNow);
  EXPECT_FALSE(Alarm(ALARM_SLAVE_OFFSET));
  EXPECT_EQ(state_.nSlaveFailCount, 0);
  EXPECT_EQ(state_.llLastGoodSlave, kNow);
}

TEST_F(TimeSlaveCheckTest, NoAlarm33WithinHalfAnHourOfAGoodSample) {
  // Exactly 1800 s since the last good sample: twenty failures are counted, yet the alarm stays
  // off.
  state_.llLastGoodSlave = kNow - 1800;
  for (int i = 0; i < 20; ++i) {
    Sample(SAMPLE_TYPE_FULL, 3000, 0);  // beyond 2146 s
    CheckSlaveOffset(state_, kNow);
  }
  EXPECT_FALSE(Alarm(ALARM_SLAVE_OFFSET));
  EXPECT_EQ(state_.nSlaveFailCount, 20);
}

TEST_F(TimeSlaveCheckTest, SourceTimeOutRaisesAlarm34WithoutASample) {
  Sample(SAMPLE_TYPE_NONE, 0, 0);
  state_.nSourceTimeout = 0;
  CheckSlaveOffset(state_, kNow);
  EXPECT_FALSE(Alarm(ALARM_SOURCE_TIMEOUT));  // "TOSource" 0: no time-out
  // With a time-out set, alarm 34 waits until nSourceTimeout reaches 0 while no sample comes.
  state_.stTime.lTOSource = 1;
  state_.nSourceTimeout = 5;
  CheckSlaveOffset(state_, kNow);
  EXPECT_FALSE(Alarm(ALARM_SOURCE_TIMEOUT));
  state_.nSourceTimeout = 0;
  CheckSlaveOffset(state_, kNow);
  EXPECT_TRUE(Alarm(ALARM_SOURCE_TIMEOUT));
  // Any sample, a phase-only one included, clears alarm 34.
  Sample(SAMPLE_TYPE_PHASE, 0, 1000);
  CheckSlaveOffset(state_, kNow);
  EXPECT_FALSE(Alarm(ALARM_SOURCE_TIMEOUT));
}

TEST_F(TimeSlaveCheckTest, SlaveWithAMasterPostsThePartnersSample) {
  // A slave with a working master takes the partner's sample from input 1, posted with source code
  // 9 and the link stratum 3.
  SetORBState(ORB_STATE_RED_SLAVE);
  bMasterOk.store(true);
  byStratumLink.store(3);
  state_.stTime.bySourceType = 0;
  state_.llSecond = kNow;
  struct Case {
    int64_t telegram_us;
    int32_t s;
    int32_t ns;
  };
  // 400 ms off: the phase (100 µs) makes the sample; 600 ms: the telegram.
  for (const Case& c : {Case{400000, 0, -100000}, Case{600000, 1, -400000000}}) {
    SCOPED_TRACE(c.telegram_us);
    // 4000 counts are 100 µs, giving -100000 ns; a telegram 600 ms after the second posts as 1 s
    // and -400 000 000 ns.
    SetPhase(1, 4000);
    Put(1, timetest::TelegramOff(static_cast<uint32_t>(kNow), c.telegram_us));
    state_.nState = TIME_SELECT;
    for (int i = 0; i < 4; ++i) TimeStep(state_);  // 8, 13, 14, 15
    EXPECT_EQ(state_.nState, TIME_TIME_OK);
    EXPECT_EQ(stTimeSample.bySampleType.load(), SAMPLE_TYPE_FULL);
    EXPECT_EQ(stTimeSample.bySource.load(), 9);
    EXPECT_EQ(stTimeSample.byStratum.load(), 3);
    EXPECT_EQ(stTimeSample.lOffsetS.load(), c.s);
    EXPECT_EQ(stTimeSample.lOffsetNs.load(), c.ns);
    EXPECT_EQ(AreaByte(OFS_TINFO_SOURCETYPE), 9);
    EXPECT_FALSE(Alarm(ALARM_SLAVE_OFFSET));
  }
  // Outside second 1 the phase gives a phase-only sample.
  state_.llSecond = kNow + 1;
  state_.nState = TIME_SELECT;
  for (int i = 0; i < 4; ++i) TimeStep(state_);
  EXPECT_EQ(stTimeSample.bySampleType.load(), SAMPLE_TYPE_PHASE);
  EXPECT_EQ(stTimeSample.lOffsetNs.load(), -100000);
}

TEST_F(TimeSlaveCheckTest, SlaveStratumComesFromItsOwnSample) {
  SetORBState(ORB_STATE_RED_SLAVE);
  state_.llSecond = kNow;
  state_.llLastSampleTime = kNow - 10;
  // 120 ms off at stratum 0, 10 s after the last sample; the whole part of 120 / 50 is 2, so the
  // stratum becomes 3 and no sample is posted.
  Sample(SAMPLE_TYPE_FULL, 0, 120000000);
  state_.stWork.byStratum = 0;
  state_.nState = TIME_HANDOVER;
  TimeStep(state_);
  EXPECT_EQ(byStratumSource.load(), 3);  // 0 + 120 / 50 + 1
  // Without a master the check follows at once.
  EXPECT_EQ(state_.nState, TIME_SLAVE_CHECK);
  EXPECT_EQ(stTimeSample.bySampleType.load(), SAMPLE_TYPE_NONE);
}

}  // namespace
