// The sample of a second from the receiver: the phase in every second but
// second 1, the telegram in second 1 (GPS: the phase while the telegram is
// near), the season record, and the DCF77 path from the second boundary to
// the posted sample and bit 0x100.
#include <gtest/gtest.h>

#include <vector>

#include "daemon/hw/hw_gpio.h"
#include "daemon/time/tests/time_fixture.h"
#include "daemon/time/time_alarms.h"
#include "daemon/time/time_steps.h"
#include "shared_data/data_offsets.h"
#include "sim/board/gpio.h"
#include "src/orb_util/season_format.h"
#include "src/orb_util/season_table.h"

namespace {

using timetest::TimeStateTest;

constexpr int64_t kSecond1 = 1700000041;  // second 1 of its minute
constexpr int64_t kSecond2 = kSecond1 + 1;

class TimeReceiverTest : public TimeStateTest {
 protected:
  // Runs the states of one second from state 8 up to the NTP daemon's
  // supervision (state 19) or back to state 7.
  std::vector<int> RunSecond(int64_t second) {
    state_.llSecond = second;
    state_.nState = TIME_SELECT;
    std::vector<int> path;
    for (int i = 0; i < 20 && state_.nState != TIME_SECOND; ++i) {
      path.push_back(state_.nState);
      if (state_.nState == TIME_NTP_WATCH) break;
      TimeStep(state_);
    }
    return path;
  }
};

TEST_F(TimeReceiverTest, DCF77TelegramInSecond1IsPostedAndSetsTheTime) {
  struct Case {
    int64_t offset_us;
    bool time_set;
  };
  for (const Case& c : {Case{20000, true}, Case{-1200000, false}}) {
    SCOPED_TRACE(c.offset_us);
    ResetShared();
    SetAlarm(stAlarm, ALARM_SOURCE_TIMEOUT);
    state_.stTime.bySourceType = 1;
    timetest::Telegram t = timetest::TelegramOff(static_cast<uint32_t>(kSecond1), c.offset_us);
    t.satellites = 0;
    Put(2, t);
    const std::vector<int> path = RunSecond(kSecond1);
    const std::vector<int> expected = {8, 10, 11, 13, 16, 17, 18, 19};
    EXPECT_EQ(path, expected);
    const int64_t posted = static_cast<int64_t>(stTimeSample.lOffsetS.load()) * 1000000000 +
                           stTimeSample.lOffsetNs.load();
    EXPECT_EQ(posted, c.offset_us * 1000);
    EXPECT_EQ(stTimeSample.bySampleType.load(), SAMPLE_TYPE_FULL);
    EXPECT_EQ(stTimeSample.bySource.load(), 1);
    EXPECT_EQ(AreaByte(OFS_TINFO_SOURCETYPE), 1);
    EXPECT_EQ(AreaByte(OFS_TINFO_SAMPLETYPE), SAMPLE_TYPE_FULL);
    EXPECT_EQ(AreaLong(OFS_TINFO_OFFSET_S), stTimeSample.lOffsetS.load());
    EXPECT_EQ(AreaLong(OFS_TINFO_OFFSET_US), stTimeSample.lOffsetNs.load() / 1000);
    EXPECT_EQ(static_cast<uint32_t>(AreaLong(OFS_TINFO_DCF_LASTTIME)), t.last_good);
    EXPECT_EQ(TestORBState(ORB_STATE_TIME_SET), c.time_set);
    EXPECT_FALSE(Alarm(ALARM_SOURCE_TIMEOUT));
    EXPECT_EQ(state_.llLastSampleTime, kSecond1);
  }
}

TEST_F(TimeReceiverTest, OtherSecondsGiveAPhaseSampleOrNone) {
  state_.stTime.bySourceType = 1;
  state_.byLastSource = 1;
  // A telegram waiting is not read outside second 1.
  Put(2, timetest::TelegramOff(static_cast<uint32_t>(kSecond2), 300000));
  RunSecond(kSecond2);
  EXPECT_EQ(stTimeSample.bySampleType.load(), SAMPLE_TYPE_NONE);
  EXPECT_EQ(AreaByte(OFS_TINFO_SAMPLETYPE), SAMPLE_TYPE_NONE);
  EXPECT_EQ(AreaByte(OFS_TINFO_SOURCETYPE), 1);
  EXPECT_EQ(Input(2).pending, 1u);

  SetPhase(2, 1600);  // 40 µs after the second
  state_.stTime.lSourceOffset_ns = 1000;
  RunSecond(kSecond2);
  EXPECT_EQ(stTimeSample.bySampleType.load(), SAMPLE_TYPE_PHASE);
  EXPECT_EQ(stTimeSample.lOffsetNs.load(), -41000);
  EXPECT_EQ(stTimeSample.lOffsetS.load(), 0);
  EXPECT_EQ(stTimeSample.bySource.load(), 1);
}

TEST_F(TimeReceiverTest, GpsTelegramWithin50msUsesThePhaseBeyondItTheTelegram) {
  state_.stTime.bySourceType = 2;
  SetPhase(2, 1000);  // 25 µs
  // 40 ms off: the FPGA phase makes a full sample of source code 2 ...
  Put(2, timetest::TelegramOff(static_cast<uint32_t>(kSecond1), 40000));
  RunSecond(kSecond1);
  EXPECT_EQ(stTimeSample.bySampleType.load(), SAMPLE_TYPE_FULL);
  EXPECT_EQ(stTimeSample.bySource.load(), 2);
  EXPECT_EQ(stTimeSample.lOffsetNs.load(), -25000);
  // ... and the phase of the next seconds counts as full while it is near.
  RunSecond(kSecond2);
  EXPECT_EQ(stTimeSample.bySampleType.load(), SAMPLE_TYPE_FULL);
  EXPECT_EQ(stTimeSample.lOffsetNs.load(), -25000);

  // 60 ms off: the telegram itself, source code 1.
  Put(2, timetest::TelegramOff(static_cast<uint32_t>(kSecond1 + 60), 60000));
  RunSecond(kSecond1 + 60);
  EXPECT_EQ(stTimeSample.bySampleType.load(), SAMPLE_TYPE_FULL);
  EXPECT_EQ(stTimeSample.bySource.load(), 1);
  EXPECT_EQ(stTimeSample.lOffsetNs.load(), 60000000);
  RunSecond(kSecond2 + 60);
  EXPECT_EQ(stTimeSample.bySampleType.load(), SAMPLE_TYPE_PHASE);
}

TEST_F(TimeReceiverTest, GpsTelegramNearWithoutPhaseGivesNoSample) {
  state_.stTime.bySourceType = 2;
  Put(2, timetest::TelegramOff(static_cast<uint32_t>(kSecond1), 40000));
  RunSecond(kSecond1);
  EXPECT_EQ(stTimeSample.bySampleType.load(), SAMPLE_TYPE_NONE);
}

TEST_F(TimeReceiverTest, SeasonRecordBeforeEachReadAndAlarm8ForAnInvalidSeason) {
  state_.stTime.bySourceType = 1;
  state_.stTime.bySourceSeason = 7;
  RunSecond(kSecond2);
  EXPECT_TRUE(Alarm(ALARM_SOURCE_SEASON));
  sim::DcfInputState input = Input(2);
  EXPECT_EQ(input.season_writes, 1u);
  for (uint8_t byte : input.season) EXPECT_EQ(byte, 0);

  tstSeasonTableEntry entry{};
  entry.stEntry.byType = SEASON_TYPE_YEARLY;
  entry.stEntry.lStdOffset = 60;
  entry.stEntry.lShift = 60;
  uint8_t record[SEASON_RECORD_SIZE];
  EncodeSeasonRecord(entry, record);
  FillSeasonEntry(record, 7);
  RunSecond(kSecond2);
  EXPECT_FALSE(Alarm(ALARM_SOURCE_SEASON));
  input = Input(2);
  EXPECT_EQ(input.season_writes, 2u);
  const uint8_t expected[8] = {0x10, 0x0e, 0, 0, 0x10, 0x0e, 0, 0};  // 3600, 3600
  for (int i = 0; i < 8; ++i) EXPECT_EQ(input.season[i], expected[i]) << i;
  const uint8_t empty[SEASON_RECORD_SIZE] = {};
  FillSeasonEntry(empty, 7);
}

TEST_F(TimeReceiverTest, SynchronisedWhileTheStratumIsBelowTheMaximum) {
  state_.stTime.byMaxStratum = 4;
  byStratumORB.store(3);
  state_.nSynchCounter = 0;
  TimeSynch(state_);
  EXPECT_TRUE(TestORBState(ORB_STATE_SYNCHRONISED));
  EXPECT_EQ(sim::GetGpio(board(), kGpioSynchLED), 1);
  EXPECT_EQ(state_.nSynchCounter, TIME_SYNCH_HOLD);
  EXPECT_EQ(state_.nState, TIME_NTP_WATCH);
  // Lost: held while the counter runs, then alarm 16 and the LED off.
  byStratumORB.store(4);
  state_.nSynchCounter = 1;
  TimeSynch(state_);
  EXPECT_TRUE(TestORBState(ORB_STATE_SYNCHRONISED));
  EXPECT_FALSE(Alarm(ALARM_NOT_SYNCHRONISED));
  state_.nSynchCounter = 0;
  TimeSynch(state_);
  EXPECT_FALSE(TestORBState(ORB_STATE_SYNCHRONISED));
  EXPECT_TRUE(Alarm(ALARM_NOT_SYNCHRONISED));
  EXPECT_EQ(sim::GetGpio(board(), kGpioSynchLED), 0);
}

}  // namespace
