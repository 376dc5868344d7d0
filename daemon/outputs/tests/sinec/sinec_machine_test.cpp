// The state machine of P_SINEC against the simulated driver, stepped at
// chosen device times.
#include <gtest/gtest.h>

#include "daemon/outputs/tests/sinec/sinec_fixture.h"
#include "daemon/time/clock_machine.h"

namespace sinectest {
namespace {

// What a master writes to the driver for its mode and the season at the
// time of the year, with and without alarm 17.
struct MasterCase {
  const char* name;
  int mode;
  int64_t at;
  bool no_sample;
  int32_t offset;
  int32_t state_word;
};

class SinecMasterTest : public SinecTest, public ::testing::WithParamInterface<MasterCase> {};

TEST_P(SinecMasterTest, WritesOffsetStateAndIntervalThenEnables) {
  const MasterCase& c = GetParam();
  const int berlin = Season("Berlin");
  ASSERT_GE(berlin, 0);
  Configure(c.mode, berlin, 2);
  SetDeviceTime(c.at);
  if (c.no_sample) SetAlarm(stAlarm, ALARM_NO_SAMPLE);
  Begin(ORB_STATE_RED_MASTER, SINEC_MASTER);
  const sim::SinecState driver = Driver();
  EXPECT_EQ(driver.send_mask, 2);
  EXPECT_EQ(driver.offset, c.offset);
  EXPECT_EQ(driver.state_word, c.state_word);
  EXPECT_EQ(driver.interval, 10);
  EXPECT_FALSE(Alarm(ALARM_SINEC_NO_OFFSET));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SinecMasterTest,
    ::testing::Values(MasterCase{"SummerTimeInSummer", 1, kSummer, false, 7200, 0x808},
                      MasterCase{"StandardTimeInWinter", 1, kWinter, false, 3600, 0x8},
                      MasterCase{"StandardOnlyInSummer", 2, kSummer, false, 3600, 0x8},
                      MasterCase{"StandardOnlyInWinter", 2, kWinter, false, 3600, 0x8},
                      MasterCase{"NoSampleAlarm", 1, kSummer, true, 7200, 0x809}),
    [](const ::testing::TestParamInfo<MasterCase>& info) { return std::string(info.param.name); });

// Mode 2 keeps the standard offset across the change to summer time and
// never sets the summer bit in the rewrites of second 9.
TEST_F(SinecTest, StandardOnlyModeAcrossTheChangeOfSeason) {
  Configure(2, Season("Berlin"), 1);
  SetDeviceTime(1806195600 - 30);  // 2027-03-28T01:00:00Z less 30 s
  Begin(ORB_STATE_RED_MASTER, SINEC_MASTER);
  for (int i = 0; i < 6; ++i) {
    StepFor(10 * kNs);
    EXPECT_EQ(Driver().offset, 3600) << i;
    EXPECT_EQ(Driver().state_word, 0x8) << i;
  }
}

// Mode 1 follows the change into summer time by the next rewrite.
TEST_F(SinecTest, SummerModeFollowsTheChangeOfSeason) {
  Configure(1, Season("Berlin"), 1);
  SetDeviceTime(1806195600 - 30);
  Begin(ORB_STATE_RED_MASTER, SINEC_MASTER);
  EXPECT_EQ(Driver().offset, 3600);
  StepFor(45 * kNs);
  EXPECT_EQ(Driver().offset, 7200);
  EXPECT_EQ(Driver().state_word, 0x808);
}

// A mode other than 1 or 2, or an entry without offset, raises alarm 26 and
// sends the offset last obtained without the summer bit; a change of the
// configuration clears the alarm.
TEST_F(SinecTest, NoOffsetRaisesAlarm26UntilTheConfigurationChanges) {
  Configure(1, Season("Berlin"), 1);
  SetDeviceTime(kSummer);
  Begin(ORB_STATE_RED_MASTER, SINEC_MASTER);
  ASSERT_EQ(Driver().offset, 7200);
  for (int mode_and_season : {3 * 100 + Season("Berlin"), 1 * 100 + 99}) {
    Configure(mode_and_season / 100, mode_and_season % 100, 1);
    RaiseConfigChanged(CFG_CHANGED_SINEC);
    ASSERT_TRUE(StepTo(SINEC_READY)) << mode_and_season;
    ASSERT_TRUE(StepTo(SINEC_MASTER)) << mode_and_season;
    EXPECT_TRUE(Alarm(ALARM_SINEC_NO_OFFSET)) << mode_and_season;
    EXPECT_EQ(Driver().offset, 7200) << mode_and_season;
    EXPECT_EQ(Driver().state_word, 0x8) << mode_and_season;
    EXPECT_EQ(Driver().send_mask, 1) << mode_and_season;
  }
  RaiseConfigChanged(CFG_CHANGED_SINEC);
  ASSERT_TRUE(StepTo(SINEC_READY));
  EXPECT_TRUE(Alarm(ALARM_SINEC_NO_OFFSET));
  ASSERT_TRUE(StepTo(SINEC_START));
  EXPECT_FALSE(Alarm(ALARM_SINEC_NO_OFFSET));
  SinecStep(m_);
  EXPECT_FALSE(TestConfigChanged(CFG_CHANGED_SINEC));
}

// The master writes offset and state word again 5 ms into the second after
// second 9 of every ten, and only then.
TEST_F(SinecTest, MasterRewritesAfterSecondNine) {
  Configure(1, Season("Berlin"), 1);
  SetDeviceTime(kSummer + 1);
  Begin(ORB_STATE_RED_MASTER, SINEC_MASTER);
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(StepUntil([] { return plat::Time() % 10 == 8; }, 20 * kNs));
    ASSERT_EQ(plat::Ioctl(m_.nFd, SINEC_REQ_OFFSET, static_cast<uintptr_t>(1)), 0);
    ASSERT_EQ(plat::Ioctl(m_.nFd, SINEC_REQ_STATE, static_cast<uintptr_t>(0)), 0);
    while (plat::Time() % 10 != 0) {
      EXPECT_EQ(Driver().offset, 1) << round;
      SinecStep(m_);
    }
    // The device clock's reading may round a nanosecond below the instant
    // the wait was for.
    EXPECT_GE(DeviceNs() % kNs, 5000000 - 1000) << round;
    EXPECT_EQ(Driver().offset, 7200) << round;
    EXPECT_EQ(Driver().state_word, 0x808) << round;
  }
}

// One foreign telegram, then none for 20 s: the master keeps sending. Two
// within 19 s: it stops, raises alarm 27 and tells the redundancy thread.
TEST_F(SinecTest, ForeignTelegramsWhileMaster) {
  Configure(1, Season("Berlin"), 3);
  SetDeviceTime(kWinter);
  Begin(ORB_STATE_RED_MASTER, SINEC_MASTER);
  Telegram();
  StepFor(20 * kNs);
  Telegram();
  StepFor(kNs);
  EXPECT_EQ(Driver().send_mask, 3);
  EXPECT_FALSE(Alarm(ALARM_SINEC_FOREIGN));
  EXPECT_EQ(bySINECState.load(), SINEC_STATE_NORMAL);

  StepFor(16 * kNs);  // the step of a rewrite takes up to 1.5 s
  Telegram();
  StepFor(kNs);
  EXPECT_EQ(Driver().send_mask, 0);
  EXPECT_TRUE(Alarm(ALARM_SINEC_FOREIGN));
  EXPECT_EQ(bySINECState.load(), SINEC_STATE_FOREIGN_MASTER);

  // The redundancy thread gives up the master role: all cleared.
  ClearORBState(ORB_STATE_RED_MASTER);
  ASSERT_TRUE(StepTo(SINEC_READY));
  EXPECT_FALSE(Alarm(ALARM_SINEC_FOREIGN));
  EXPECT_EQ(bySINECState.load(), SINEC_STATE_NORMAL);
  EXPECT_EQ(Driver().send_mask, 0);
}

// A configuration change ends the master role and reads the settings again.
TEST_F(SinecTest, ConfigurationChangeWhileMaster) {
  Configure(1, Season("Berlin"), 1);
  SetDeviceTime(kWinter);
  Begin(ORB_STATE_RED_MASTER, SINEC_MASTER);
  Configure(0, 0, 0);
  RaiseConfigChanged(CFG_CHANGED_SINEC);
  StepFor(5 * kNs);
  EXPECT_EQ(m_.eState, SINEC_READY);
  EXPECT_EQ(Driver().send_mask, 0);
  EXPECT_EQ(m_.stConfig.byMode, 0);
}

// Without a role, or without the time, mode or ports, nothing is enabled.
TEST_F(SinecTest, NothingEnabledBeforeItsTime) {
  Configure(1, Season("Berlin"), 1);
  SetORBState(ORB_STATE_CONFIGURED | ORB_STATE_RED_MASTER);
  StepFor(5 * kNs);
  EXPECT_EQ(m_.eState, SINEC_READY);
  SetORBState(ORB_STATE_TIME_SET);
  ClearORBState(ORB_STATE_RED_MASTER);
  StepFor(5 * kNs);
  EXPECT_NE(m_.eState, SINEC_MASTER);
  EXPECT_EQ(Driver().send_mask, 0);
  Configure(1, Season("Berlin"), 0);
  RaiseConfigChanged(CFG_CHANGED_SINEC);
  SetORBState(ORB_STATE_RED_MASTER);
  StepFor(5 * kNs);
  EXPECT_EQ(m_.eState, SINEC_READY);
  EXPECT_EQ(Driver().send_mask, 0);
}

// The slave listens (ports shifted left by 2) and expects the first
// telegram within 10 s, later ones within 20 s.
TEST_F(SinecTest, SlaveWithoutTelegrams) {
  Configure(1, Season("Berlin"), 2);
  SetDeviceTime(kWinter);
  Begin(ORB_STATE_RED_SLAVE, SINEC_SLAVE);
  EXPECT_EQ(Driver().send_mask, 8);
  StepFor(9 * kNs);
  EXPECT_FALSE(Alarm(ALARM_SINEC_NO_MASTER));
  StepFor(2 * kNs);
  EXPECT_TRUE(Alarm(ALARM_SINEC_NO_MASTER));
  EXPECT_EQ(bySINECState.load(), SINEC_STATE_NO_MASTER);

  Telegram();
  StepFor(kNs);
  EXPECT_FALSE(Alarm(ALARM_SINEC_NO_MASTER));
  EXPECT_EQ(bySINECState.load(), SINEC_STATE_NORMAL);
  StepFor(19 * kNs);
  EXPECT_FALSE(Alarm(ALARM_SINEC_NO_MASTER));
  StepFor(2 * kNs);
  EXPECT_TRUE(Alarm(ALARM_SINEC_NO_MASTER));
  EXPECT_EQ(bySINECState.load(), SINEC_STATE_NO_MASTER);

  // Leaving the slave role clears both.
  ClearORBState(ORB_STATE_RED_SLAVE);
  SinecStep(m_);
  EXPECT_FALSE(Alarm(ALARM_SINEC_NO_MASTER));
  EXPECT_EQ(bySINECState.load(), SINEC_STATE_NORMAL);
}

// A configured port without link: the slave waits until it is back and 5 s
// more, then listens again (and expects a telegram within 10 s).
TEST_F(SinecTest, SlaveWaitsForTheLinkAndFiveSeconds) {
  Configure(1, Season("Berlin"), 2);
  SetDeviceTime(kWinter);
  Begin(ORB_STATE_RED_SLAVE, SINEC_SLAVE);
  nLink0State.store(0);  // a port not in the mask does not count
  StepFor(2 * kNs);
  EXPECT_EQ(m_.eState, SINEC_SLAVE);
  Telegram();
  nLink1State.store(0);
  StepFor(30 * kNs);
  EXPECT_EQ(m_.eState, SINEC_LINK_WAIT);
  EXPECT_FALSE(Alarm(ALARM_SINEC_NO_MASTER));
  EXPECT_EQ(Driver().received_length, 8u);  // not read meanwhile
  nLink1State.store(0x4);
  const int64_t back = MonoNs();
  ASSERT_TRUE(StepTo(SINEC_SLAVE));
  EXPECT_GE(MonoNs() - back, 5 * kNs);
  EXPECT_LT(MonoNs() - back, 5 * kNs + kNs / 2);
  StepFor(kNs);
  EXPECT_EQ(Driver().received_length, 0u);
}

// Losing and regaining the slave role restarts the wait for the first
// telegram; more than 10 times since the last telegram raise alarm 28.
TEST_F(SinecTest, SlaveRoleLostAndRegainedMoreThanTenTimes) {
  Configure(1, Season("Berlin"), 1);
  SetDeviceTime(kWinter);
  Begin(ORB_STATE_RED_SLAVE, SINEC_SLAVE);
  for (int i = 1; i <= 11; ++i) {
    StepFor(5 * kNs);
    EXPECT_FALSE(Alarm(ALARM_SINEC_NO_MASTER)) << i;
    ClearORBState(ORB_STATE_RED_SLAVE);
    SinecStep(m_);
    SetORBState(ORB_STATE_RED_SLAVE);
    ASSERT_TRUE(StepTo(SINEC_SLAVE));
  }
  StepFor(kNs);
  EXPECT_TRUE(Alarm(ALARM_SINEC_NO_MASTER));
  EXPECT_EQ(bySINECState.load(), SINEC_STATE_NORMAL);
  // A telegram starts the count afresh.
  Telegram();
  StepFor(kNs);
  EXPECT_FALSE(Alarm(ALARM_SINEC_NO_MASTER));
  EXPECT_EQ(m_.nRoleLosses, 0);
}

}  // namespace
}  // namespace sinectest
