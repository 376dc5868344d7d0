// The supervision loop driven step by step on the simulated board: the
// start event, edge scan and publication, the power-fail input reaching the
// alarm bits, the alarm input modes, the steps that end supervision, and the
// watchdog before and after the configuration is loaded.
#include "daemon/core/control.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "daemon/config/config_file.h"
#include "daemon/core/tests/control_fixture.h"
#include "daemon/core/watchdog.h"
#include "shared_data/data_offsets.h"
#include "sim/board/gpio.h"
#include "sim/board/watchdog.h"

namespace {

class ControlLoopTest : public ctltest::ControlTest {
 protected:
  void SetUp() override {
    ctltest::ControlTest::SetUp();
    CreateArea();
    ASSERT_EQ(OpenConfigFile(), 0);
    ASSERT_TRUE(InitMenuTables(0));
    ASSERT_EQ(sim::SetGpioLevel(board(), sim::kGpioFpgaDone, 1), 0);  // the FPGA runs
    nWatchdogHandle = StartWD(0, 15);
    ASSERT_GE(nWatchdogHandle, 0);
  }
  void TearDown() override {
    StopWD(nWatchdogHandle);
    ctltest::ControlTest::TearDown();
  }

  // Leaves step 0 with the configuration loaded.
  void Begin() {
    BeginControl(state_);
    SetORBState(ORB_STATE_CONFIGURED);
    ASSERT_TRUE(ControlStep(state_));
    ASSERT_EQ(state_.nStep, CONTROL_RELAY);
  }

  // One pass (steps 1, 5, 3, 4, 2, 8, 6, 7) with every thread alive; false
  // when supervision ended in it.
  bool Pass() {
    ResetWatchdogCounters();
    do {
      if (!ControlStep(state_)) return false;
    } while (state_.nStep != CONTROL_RELAY);
    return true;
  }

  void PublishedAlarms(uint8_t* bytes) { poConfigData->GetConfigData(OFS_ALSTATE_ALARMS, bytes, 8); }

  int SupplyLine(int pin) { return sim::GetGpio(board(), pin); }

  int Queued() { return GetAlarmMsgNbr(&stAlarmInfoMail) + (CheckAlarmMSG(&stAlarmInfoMail) ? 1 : 0); }

  tstControlState state_;
};

TEST_F(ControlLoopTest, StartEventIsLoggedSetThenClearedOnePassLater) {
  Begin();
  ASSERT_TRUE(Pass());
  EXPECT_EQ(ctltest::CountOf(AlarmLog(), "Alarm 00 set:   \"System start"), 1);
  EXPECT_EQ(ctltest::CountOf(AlarmLog(), "Alarm 00 clear:"), 0);
  EXPECT_EQ(Queued(), 1);
  EXPECT_EQ(Drain(&stAlarmInfoTrap), 1);
  // Published after the start event ended.
  uint8_t alarms[8];
  PublishedAlarms(alarms);
  EXPECT_EQ(alarms[0], 0);
  uint32_t state = 0;
  poConfigData->GetConfigLong(OFS_ORB_STATE, &state);
  EXPECT_EQ(state, lORBState.load());

  ASSERT_TRUE(Pass());
  EXPECT_EQ(ctltest::CountOf(AlarmLog(), "Alarm 00 clear: \"System start"), 1);
  EXPECT_EQ(Queued(), 2);
  tAlarmMSG* first = ReadAlarmMSG(&stAlarmInfoMail);
  tAlarmMSG* second = ReadAlarmMSG(&stAlarmInfoMail);
  ASSERT_TRUE(first != nullptr && second != nullptr);
  EXPECT_EQ(first->byState, 1);
  EXPECT_EQ(second->byState, 0);
  FreeAlarmMSG(first);
  FreeAlarmMSG(second);
}

TEST_F(ControlLoopTest, AlarmSetAndClearedBetweenTwoScansLeavesNoTrace) {
  Begin();
  ASSERT_TRUE(Pass());
  ASSERT_TRUE(Pass());
  const std::string log = AlarmLog();
  Drain(&stAlarmInfoMail);
  Drain(&stAlarmInfoTrap);

  SetAlarm(stAlarm, 20);
  ClearAlarm(stAlarm, 20);
  ASSERT_TRUE(Pass());
  EXPECT_EQ(AlarmLog(), log);
  EXPECT_FALSE(CheckAlarmMSG(&stAlarmInfoMail));
  EXPECT_FALSE(CheckAlarmMSG(&stAlarmInfoTrap));

  // Set across a scan, it is seen.
  SetAlarm(stAlarm, 20);
  ASSERT_TRUE(Pass());
  EXPECT_EQ(ctltest::CountOf(AlarmLog(), "Alarm 20 set:"), 1);
  EXPECT_TRUE(CheckAlarmMSG(&stAlarmInfoTrap));
}

TEST_F(ControlLoopTest, PowerFailInputReachesTheAlarmBitsAndTheLog) {
  Begin();
  ASSERT_TRUE(Pass());
  ASSERT_EQ(sim::SetGpioLevel(board(), 58, 0), 0);
  ASSERT_TRUE(Pass());  // read in step 4
  ASSERT_TRUE(Pass());  // scanned and published in step 5
  uint8_t alarms[8];
  PublishedAlarms(alarms);
  EXPECT_EQ(alarms[0], 0x04);
  EXPECT_EQ(ctltest::CountOf(AlarmLog(), "Alarm 02 set:   \"Power fail input 1"), 1);
  uint8_t relay = 0;
  poConfigData->GetConfigByte(OFS_ALSTATE_RELAY, &relay);
  EXPECT_EQ(relay, 1);  // the factory relay mask selects every alarm

  ASSERT_EQ(sim::SetGpioLevel(board(), 58, 1), 0);
  ASSERT_TRUE(Pass());
  ASSERT_TRUE(Pass());
  PublishedAlarms(alarms);
  EXPECT_EQ(alarms[0], 0);
  EXPECT_EQ(ctltest::CountOf(AlarmLog(), "Alarm 02 clear:"), 1);
}

TEST_F(ControlLoopTest, AlarmInputFollowsItsMode) {
  struct Case {
    uint8_t mode;
    int level;
    bool alarm;
  };
  const Case cases[] = {{0, 0, false}, {0, 1, false}, {1, 0, false}, {1, 1, true},
                        {2, 0, true},  {2, 1, false}, {3, 0, false}, {3, 1, false}};
  for (const Case& c : cases) {
    SetAlarm(stAlarm, ALARM_INPUT);
    ASSERT_EQ(sim::SetGpioLevel(board(), kGpioAlarmInput, c.level), 0);
    CheckAlarmInput(c.mode);
    EXPECT_EQ(IsAlarmSet(stAlarm, ALARM_INPUT), c.alarm) << int(c.mode) << "/" << c.level;
    EXPECT_EQ(byAlarmIn.load(), c.level);
  }
}

TEST_F(ControlLoopTest, NewGeneralSettingsClearTheSupplyAlarmsAndRestartTheTest) {
  Begin();
  SetAlarm(stAlarm, ALARM_U1_LOW);
  SetAlarm(stAlarm, ALARM_U2_LOW);
  SetAlarm(stAlarm, ALARM_POWER_FAIL_2);
  state_.stPowerTest.nCountdown = 300;
  RaiseConfigChanged(CFG_CHANGED_GENERAL);
  ASSERT_TRUE(ControlStep(state_));
  EXPECT_EQ(state_.nStep, CONTROL_RELAY);
  EXPECT_FALSE(TestConfigChanged(CFG_CHANGED_GENERAL));
  EXPECT_FALSE(IsAlarmSet(stAlarm, ALARM_U1_LOW));
  EXPECT_FALSE(IsAlarmSet(stAlarm, ALARM_U2_LOW));
  EXPECT_TRUE(IsAlarmSet(stAlarm, ALARM_POWER_FAIL_2));
  EXPECT_EQ(state_.stPowerTest.nCountdown, 0);
}

// New general settings in the middle of the redundant supply test, whether
// they keep the test on or switch it off, end the test with both supplies on;
// no later step has both switched off at once.
TEST_F(ControlLoopTest, GeneralChangeInTheSupplyTestSwitchesBothSuppliesOn) {
  for (uint8_t power_after : {uint8_t{0}, uint8_t{1}}) {
    SCOPED_TRACE(int(power_after));
    // A new start of supervision empties the queues without freeing them.
    ClearAlarmMSG(&stAlarmInfoMail);
    ClearAlarmMSG(&stAlarmInfoTrap);
    Begin();
    StoreByteToFile("GENERAL", "Power", 1);
    stGenConfig.byPower = 1;
    for (int pass = 0; pass < 100 && state_.stPowerTest.nPhase != 3; ++pass) ASSERT_TRUE(Pass());
    ASSERT_EQ(state_.stPowerTest.nPhase, 3);
    ASSERT_EQ(SupplyLine(83), 0);  // U2 is switched off

    StoreByteToFile("GENERAL", "Power", power_after);
    RaiseConfigChanged(CFG_CHANGED_GENERAL);
    ASSERT_TRUE(ControlStep(state_));
    EXPECT_EQ(stGenConfig.byPower, power_after);
    EXPECT_EQ(state_.stPowerTest.nPhase, 0);
    EXPECT_EQ(SupplyLine(83), 1);
    EXPECT_EQ(SupplyLine(84), 1);

    bool u1_tested = false;
    for (int step = 0; step < 8 * 60; ++step) {
      ResetWatchdogCounters();
      ASSERT_TRUE(ControlStep(state_));
      ASSERT_FALSE(SupplyLine(83) == 0 && SupplyLine(84) == 0) << "step " << step;
      u1_tested = u1_tested || SupplyLine(84) == 0;
    }
    EXPECT_EQ(u1_tested, power_after == 1);  // kept on, the test starts again
  }
}

// Supervision that ends while a supply is switched off switches it on again.
TEST_F(ControlLoopTest, LoopEndInTheSupplyTestSwitchesBothSuppliesOn) {
  StoreByteToFile("GENERAL", "Power", 1);
  bControlActive = true;
  SetORBState(ORB_STATE_CONFIGURED);
  std::thread supervision([] { P_Control(); });
  for (int wait = 0; wait < 2000 && SupplyLine(84) != 0; ++wait) {
    ResetWatchdogCounters();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(SupplyLine(84), 0);  // the U1 phase runs
  SetORBState(ORB_STATE_STOP_REQUEST);
  supervision.join();
  EXPECT_EQ(SupplyLine(83), 1);
  EXPECT_EQ(SupplyLine(84), 1);
}

TEST_F(ControlLoopTest, StopRequestStoppedFpgaAndDeadThreadEndSupervision) {
  Begin();
  ASSERT_TRUE(Pass());
  SetORBState(ORB_STATE_STOP_REQUEST);
  EXPECT_FALSE(ControlStep(state_));
  ClearORBState(ORB_STATE_STOP_REQUEST);

  ASSERT_EQ(sim::SetGpioLevel(board(), sim::kGpioFpgaDone, 0), 0);
  EXPECT_FALSE(Pass());
  EXPECT_EQ(state_.nStep, CONTROL_FPGA);
  EXPECT_EQ(ctltest::CountOf(Log(), "ERROR: P_Control: FPGA stopped"), 1);

  ASSERT_EQ(sim::SetGpioLevel(board(), sim::kGpioFpgaDone, 1), 0);
  ResetWatchdogCounters();
  nP_SwitchWD = 150;
  state_.nStep = CONTROL_THREADS;
  EXPECT_FALSE(ControlStep(state_));
  EXPECT_EQ(ctltest::CountOf(Log(), "ERROR: CheckThreadsRunning: P_Switch dead"), 1);
}

TEST_F(ControlLoopTest, WatchdogIsFedWhileWaitingAndSetTo5sOnceConfigured) {
  BeginControl(state_);
  const uint32_t feeds = sim::WatchdogStatus(board()).feeds;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(ControlStep(state_));
    EXPECT_EQ(state_.nStep, CONTROL_WAIT_CONFIG);
  }
  EXPECT_GE(sim::WatchdogStatus(board()).feeds, feeds + 3);
  EXPECT_EQ(sim::WatchdogStatus(board()).timeout, 15);

  SetORBState(ORB_STATE_CONFIGURED);
  ASSERT_TRUE(ControlStep(state_));
  EXPECT_EQ(state_.nStep, CONTROL_RELAY);
  EXPECT_EQ(sim::WatchdogStatus(board()).timeout, CONTROL_WD_TIMEOUT);
  EXPECT_EQ(stGenConfig.abyRelayMask[0], 0xFF);  // loaded from the configuration
}

TEST_F(ControlLoopTest, LoopEndsOnAStopRequestWithBothQueuesEmptied) {
  bControlActive = true;
  SetORBState(ORB_STATE_CONFIGURED);
  std::thread supervision([] { P_Control(); });
  // Let it run until the start event has been queued and logged both ways.
  for (int wait = 0; wait < 2000 && ctltest::CountOf(AlarmLog(), "Alarm 00 clear:") == 0; ++wait) {
    ResetWatchdogCounters();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(ctltest::CountOf(AlarmLog(), "Alarm 00 clear:"), 1);
  SetORBState(ORB_STATE_STOP_REQUEST);
  supervision.join();
  EXPECT_FALSE(bControlActive.load());
  EXPECT_TRUE(bStopRequest.load());
  EXPECT_FALSE(CheckAlarmMSG(&stAlarmInfoMail));
  EXPECT_FALSE(CheckAlarmMSG(&stAlarmInfoTrap));
}

TEST_F(ControlLoopTest, ClearedActiveFlagEndsTheLoopToo) {
  bControlActive = true;
  std::thread supervision([] { P_Control(); });
  bControlActive = false;  // what the signal handler does
  supervision.join();
  EXPECT_TRUE(bStopRequest.load());
}

}  // namespace
