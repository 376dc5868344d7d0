// The switching thread's machine on the simulated board: programs over the
// minutes of a week, pulses, locks, manual commands, the alarm input, the
// function channel, a faulty program file and the missing offset.
#include <string>

#include "daemon/config/configuration.h"
#include "daemon/services/tests/switch/switch_fixture.h"

namespace switchtest {
namespace {

// Channel 3: on at 07:00, off at 18:00, Monday to Friday; channel 4: a
// 5-second pulse every day at 12:00.
ProgBuilder Programs() {
  ProgBuilder b;
  b.Always(3, 1).Commands(1, {{7, 0, kMonFri, 129}, {18, 0, kMonFri, 128}});
  b.Always(4, 2).Commands(2, {{12, 0, kAllWeek, 5}});
  return b;
}

class SwitchMachineTest : public SwitchTest {
 protected:
  void Start(const std::string& lines = "") {
    Configure(lines);
    Program(Programs());
    // Sunday 2027-01-17 22:00 local.
    Begin(Local(2027, 1, 17, 22, 0));
  }
  // Writes a manual command and polls the rest of the minute until the
  // command slot is 0 (true) or 2 s have passed.
  bool Command(uint8_t command, uint8_t channel) {
    poConfigData->SetConfigByte(OFS_SWITCH_CMD_CHANNEL, channel);
    poConfigData->SetConfigByte(OFS_SWITCH_CMD_FUNCT, command);
    return StepUntil([] { return AreaByte(OFS_SWITCH_CMD_FUNCT) == 0; }, 2 * kNs);
  }
};

// Monday 2027-01-18 to Monday 2027-01-25, local (Central European) time.
TEST_F(SwitchMachineTest, WeekProgramAcrossAWeek) {
  Start();
  struct Case {
    int day, hour, minute;
    bool on;
  };
  const Case cases[] = {{18, 6, 59, false}, {18, 7, 0, true},   {18, 12, 0, true},  {18, 17, 59, true},
                        {18, 18, 0, false}, {19, 7, 0, true},   {22, 17, 59, true}, {22, 18, 0, false},
                        {23, 12, 0, false}, {24, 23, 59, false}, {25, 6, 59, false}, {25, 7, 0, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(OnAt(Local(2027, 1, c.day, c.hour, c.minute), 3), c.on) << c.day << " " << c.hour << ":" << c.minute;
  }
}

// The coming minute's set is handed to the lines one minute ahead, with six
// channel-state telegrams per line.
TEST_F(SwitchMachineTest, HandsTheComingMinuteToTheLines) {
  Start();
  Mark(Local(2027, 1, 18, 6, 59));
  EXPECT_TRUE(CheckChannel(Next().data(), 3));
  EXPECT_FALSE(CheckChannel(Published(OFS_SWITCH_STATE).data(), 3));
  EXPECT_EQ(bySendSwitchTel1.load(), 6);
  EXPECT_EQ(bySendSwitchTel2.load(), 6);
  EXPECT_EQ(byNbrSignalFunct.load(), 0);
}

// A 5-second pulse at 12:00: on in the 12:00 set with a signal entry, off
// after its seconds, and off in the 12:01 set.
TEST_F(SwitchMachineTest, PulseAtNoon) {
  Start();
  const int64_t noon = Local(2027, 1, 18, 12, 0);
  Mark(noon - 60);
  EXPECT_TRUE(CheckChannel(Next().data(), 4));
  EXPECT_EQ(byNbrSignalFunct.load(), 1);
  EXPECT_EQ(astSignalTableNext[0].byChannel.load(), 4);
  EXPECT_EQ(astSignalTableNext[0].bySeconds.load(), 5);
  EXPECT_EQ(bySendSignalFunct1.load(), 2);
  EXPECT_EQ(bySendSignalFunct2.load(), 2);
  // Second 59: no more signal telegrams for the minute.
  ASSERT_TRUE(StepUntil([] { return bySendSignalFunct1.load() == 0; }, 62 * kNs));
  EXPECT_EQ(bySendSignalFunct2.load(), 0);
  Mark(noon);
  EXPECT_TRUE(CheckChannel(Published(OFS_SWITCH_STATE).data(), 4));
  EXPECT_FALSE(CheckChannel(Next().data(), 4));
  ASSERT_TRUE(StepUntil([&] { return DeviceNs() >= (noon + 3) * kNs + 950000000; }, 5 * kNs));
  EXPECT_TRUE(CheckChannel(Published(OFS_SWITCH_STATE).data(), 4));
  ASSERT_TRUE(StepUntil([&] { return DeviceNs() >= (noon + 5) * kNs; }, 5 * kNs));
  EXPECT_FALSE(CheckChannel(Published(OFS_SWITCH_STATE).data(), 4));
  EXPECT_FALSE(OnAt(noon + 60, 4));
}

// A value of 62 at 12:00: on for the minute, and 2 seconds carried into
// 12:01 as a pulse that wins over the program's off; off at 12:02.
TEST_F(SwitchMachineTest, CarriedSecondsBecomeAPulseOfTheNextMinute) {
  ProgBuilder b;
  b.Always(6, 3).Commands(3, {{12, 0, kAllWeek, 62}});
  Configure();
  Program(b);
  Begin(Local(2027, 1, 18, 11, 0));
  const int64_t noon = Local(2027, 1, 18, 12, 0);
  Mark(noon - 60);
  EXPECT_TRUE(CheckChannel(Next().data(), 6));
  EXPECT_EQ(byNbrSignalFunct.load(), 0);
  Mark(noon);
  EXPECT_TRUE(CheckChannel(Next().data(), 6));
  EXPECT_EQ(byNbrSignalFunct.load(), 1);
  EXPECT_EQ(astSignalTableNext[0].byChannel.load(), 6);
  EXPECT_EQ(astSignalTableNext[0].bySeconds.load(), 2);
  EXPECT_TRUE(OnAt(noon + 60, 6));
  EXPECT_FALSE(OnAt(noon + 120, 6));
}

// A locked channel holds the state of "InitChannelState" whatever its
// program says.
TEST_F(SwitchMachineTest, LockedChannelHoldsItsState) {
  Start("LockState=4 0 0 0 0 0 0 0\nInitChannelState=4 0 0 0 0 0 0 0\n");
  EXPECT_TRUE(CheckChannel(Published(OFS_SWITCH_LOCK_STATE).data(), 3));
  for (int64_t at : {Local(2027, 1, 18, 6, 0), Local(2027, 1, 18, 18, 30), Local(2027, 1, 23, 12, 0)}) {
    EXPECT_TRUE(OnAt(at, 3)) << at;
  }
}

// A program file with a wrong checksum in a record: no programs, alarm 44,
// the log line; a change of the settings clears the alarm and starts again.
TEST_F(SwitchMachineTest, FaultyFileLeavesNoProgramsAndRaisesAlarm44) {
  const std::vector<std::string> records = Programs().Records();
  std::string file;
  for (size_t i = 0; i < records.size(); ++i) {
    std::string r = records[i];
    if (i == records.size() - 2) r[r.size() - 3] = static_cast<char>(r[r.size() - 3] ^ 0x01);
    file += r;
  }
  Configure();
  WriteFile("/var/local/orb/test.prg", file);
  Begin(Local(2027, 1, 18, 6, 0));
  EXPECT_TRUE(Alarm(ALARM_SWITCH_FILE));
  EXPECT_NE(ReadFile("/var/log/orb.log").find("P_Switch : File format error"), std::string::npos);
  EXPECT_FALSE(OnAt(Local(2027, 1, 18, 12, 0), 3));
  Program(Programs());
  RaiseConfigChanged(CFG_CHANGED_SWITCH);
  ASSERT_TRUE(StepUntil([&] { return m_->eState == SWITCH_MINUTE; }, 5 * kNs));
  EXPECT_FALSE(Alarm(ALARM_SWITCH_FILE));
  EXPECT_FALSE(TestConfigChanged(CFG_CHANGED_SWITCH));
  EXPECT_TRUE(OnAt(Local(2027, 1, 18, 13, 0), 3));
}

// A time-zone entry without an offset: alarm 45 and no minute taken over.
TEST_F(SwitchMachineTest, MissingOffsetRaisesAlarm45) {
  Configure("", "test.prg", 150);
  Program(Programs());
  Begin(Local(2027, 1, 18, 6, 0));
  const int64_t mark = Local(2027, 1, 18, 7, 0);
  SetDeviceTime(mark - 1, kNs / 2);
  StepFor(3 * kNs);
  EXPECT_TRUE(Alarm(ALARM_SWITCH_OFFSET));
  EXPECT_EQ(m_->eState, SWITCH_MINUTE);
  EXPECT_EQ(bySendSwitchTel1.load(), 0);
  Configure();
  RaiseConfigChanged(CFG_CHANGED_SWITCH);
  ASSERT_TRUE(StepUntil([&] { return m_->eState == SWITCH_LOAD; }, 5 * kNs));
  EXPECT_FALSE(Alarm(ALARM_SWITCH_OFFSET));
  EXPECT_TRUE(OnAt(Local(2027, 1, 18, 8, 0), 3));
}

// Manual on and off: both sets, both FIFOs, the carried value keeps the
// state in the next minute; the command slot is reset.
TEST_F(SwitchMachineTest, ManualOnAndOff) {
  Start();
  Mark(Local(2027, 1, 18, 9, 0));
  ASSERT_TRUE(Command(SWITCH_MANUAL_ON, 20));
  EXPECT_TRUE(CheckChannel(Published(OFS_SWITCH_STATE).data(), 20));
  EXPECT_TRUE(CheckChannel(Next().data(), 20));
  const std::vector<std::pair<int, int>> on{{SWITCH_CMD_ON, 20}};
  EXPECT_EQ(Drain(&stSwitchCmdFifo1), on);
  EXPECT_EQ(Drain(&stSwitchCmdFifo2), on);
  EXPECT_TRUE(OnAt(Local(2027, 1, 18, 9, 2), 20));
  EXPECT_TRUE(OnAt(Local(2027, 1, 18, 9, 4), 20));
  // Off for a channel with a program: the program's value wins in the
  // coming minute.
  ASSERT_TRUE(Command(SWITCH_MANUAL_OFF, 3));
  EXPECT_FALSE(CheckChannel(Published(OFS_SWITCH_STATE).data(), 3));
  const std::vector<std::pair<int, int>> off{{SWITCH_CMD_OFF, 3}};
  EXPECT_EQ(Drain(&stSwitchCmdFifo1), off);
  EXPECT_EQ(Drain(&stSwitchCmdFifo2), off);
  EXPECT_TRUE(OnAt(Local(2027, 1, 18, 9, 6), 3));
  // A channel that does not exist: the command is taken, nothing switched.
  for (uint8_t channel : {0, 65}) {
    ASSERT_TRUE(Command(SWITCH_MANUAL_ON, channel)) << int(channel);
    EXPECT_TRUE(Drain(&stSwitchCmdFifo1).empty()) << int(channel);
  }
}

// Lock on and lock off store both sets in the file and publish the locks;
// on or off for a locked channel stays pending; unlock frees it.
TEST_F(SwitchMachineTest, LocksAndPendingCommands) {
  Start();
  Mark(Local(2027, 1, 18, 9, 0));
  ASSERT_TRUE(Command(SWITCH_MANUAL_LOCK_ON, 9));
  EXPECT_TRUE(CheckChannel(Published(OFS_SWITCH_LOCK_STATE).data(), 9));
  EXPECT_TRUE(CheckChannel(Published(OFS_SWITCH_STATE).data(), 9));
  EXPECT_EQ(Drain(&stSwitchCmdFifo1), (std::vector<std::pair<int, int>>{{SWITCH_CMD_ON, 9}}));
  Drain(&stSwitchCmdFifo2);
  CloseConfigFile();
  ASSERT_EQ(OpenConfigFile(), 0);
  tstSwitchConfig stored{};
  GetSwitchConfig(&stored);
  EXPECT_TRUE(CheckChannel(stored.abyLockState, 9));
  EXPECT_TRUE(CheckChannel(stored.abyInitChannelState, 9));

  // Off for the locked channel: not executed, stays pending.
  EXPECT_FALSE(Command(SWITCH_MANUAL_OFF, 9));
  EXPECT_EQ(AreaByte(OFS_SWITCH_CMD_FUNCT), SWITCH_MANUAL_OFF);
  EXPECT_TRUE(Drain(&stSwitchCmdFifo1).empty());
  EXPECT_TRUE(CheckChannel(Published(OFS_SWITCH_STATE).data(), 9));
  EXPECT_TRUE(OnAt(Local(2027, 1, 18, 9, 3), 9));

  ASSERT_TRUE(Command(SWITCH_MANUAL_LOCK_OFF, 9));
  EXPECT_FALSE(CheckChannel(Published(OFS_SWITCH_STATE).data(), 9));
  EXPECT_TRUE(CheckChannel(Published(OFS_SWITCH_LOCK_STATE).data(), 9));
  EXPECT_FALSE(OnAt(Local(2027, 1, 18, 9, 5), 9));

  ASSERT_TRUE(Command(SWITCH_MANUAL_UNLOCK, 9));
  EXPECT_FALSE(CheckChannel(Published(OFS_SWITCH_LOCK_STATE).data(), 9));
  CloseConfigFile();
  ASSERT_EQ(OpenConfigFile(), 0);
  GetSwitchConfig(&stored);
  EXPECT_FALSE(CheckChannel(stored.abyLockState, 9));
  ASSERT_TRUE(Command(SWITCH_MANUAL_ON, 9));
  EXPECT_TRUE(CheckChannel(Published(OFS_SWITCH_STATE).data(), 9));
}

// A lock the configuration file cannot take (the file's place is taken by a
// folder, so the new file cannot replace it) holds, and the log says it was
// not stored.
TEST_F(SwitchMachineTest, LockThatCannotBeStoredIsLogged) {
  Start();
  Mark(Local(2027, 1, 18, 9, 0));
  ASSERT_EQ(std::remove(HostPath(ORB_CONFIG_FILE).c_str()), 0);
  ASSERT_EQ(::mkdir(HostPath(ORB_CONFIG_FILE).c_str(), 0755), 0);
  ASSERT_TRUE(Command(SWITCH_MANUAL_LOCK_ON, 9));
  EXPECT_TRUE(CheckChannel(Published(OFS_SWITCH_LOCK_STATE).data(), 9));
  EXPECT_NE(ReadFile("/var/log/orb.log").find("ERROR: P_Switch : LockState not stored"), std::string::npos)
      << ReadFile("/var/log/orb.log");
}

// The alarm input's channel with combination 0 follows the input at once
// through the FIFOs and in the minute's evaluation.
TEST_F(SwitchMachineTest, AlarmInputChannelFollowsTheInput) {
  Start("Switch_AlarmIn1=12\nSwitch_Comb1=0\n");
  Mark(Local(2027, 1, 18, 9, 0));
  EXPECT_FALSE(CheckChannel(Published(OFS_SWITCH_STATE).data(), 12));
  byAlarmIn.store(1);
  ASSERT_TRUE(StepUntil([] { return CheckSwitchCMD(&stSwitchCmdFifo2); }, 1 * kNs));
  EXPECT_EQ(Drain(&stSwitchCmdFifo1), (std::vector<std::pair<int, int>>{{SWITCH_CMD_ON, 12}}));
  EXPECT_EQ(Drain(&stSwitchCmdFifo2), (std::vector<std::pair<int, int>>{{SWITCH_CMD_ON, 12}}));
  EXPECT_TRUE(CheckChannel(Published(OFS_SWITCH_STATE).data(), 12));
  EXPECT_TRUE(OnAt(Local(2027, 1, 18, 9, 2), 12));
  byAlarmIn.store(0);
  ASSERT_TRUE(StepUntil([] { return CheckSwitchCMD(&stSwitchCmdFifo1); }, 1 * kNs));
  EXPECT_EQ(Drain(&stSwitchCmdFifo1), (std::vector<std::pair<int, int>>{{SWITCH_CMD_OFF, 12}}));
  EXPECT_FALSE(CheckChannel(Published(OFS_SWITCH_STATE).data(), 12));
  EXPECT_FALSE(OnAt(Local(2027, 1, 18, 9, 4), 12));
}

// The function channel at Zurich on 2027-06-21 (sunrise 03:29 UTC), on
// from 30 minutes before to 60 minutes after sunrise.
TEST_F(SwitchMachineTest, FunctionChannelAroundSunrise) {
  Configure(
      "Switch_FuncChan=2\nSwitch_FuncComb=0\nSwitch_lat=47.4\nSwitch_lon=-8.5\nSwitch_lead1=30\nSwitch_fol1=60\n");
  Program(Programs());
  Begin(Utc(2027, 6, 21, 2, 0));
  EXPECT_FALSE(OnAt(Utc(2027, 6, 21, 2, 58), 2));
  EXPECT_EQ(AreaByte(OFS_SWITCH_FUNCT_STATE), 0);
  EXPECT_TRUE(OnAt(Utc(2027, 6, 21, 3, 0), 2));
  EXPECT_EQ(AreaByte(OFS_SWITCH_FUNCT_STATE), 1);
  EXPECT_TRUE(OnAt(Utc(2027, 6, 21, 4, 28), 2));
  EXPECT_FALSE(OnAt(Utc(2027, 6, 21, 4, 30), 2));
  EXPECT_EQ(AreaByte(OFS_SWITCH_FUNCT_STATE), 0);
}

// How an input (alarm input or function) combines with the program's value.
TEST(CombineInputTest, Combinations) {
  struct Case {
    uint8_t combination;
    bool active;
    uint8_t value;
    uint8_t result;
  };
  const Case cases[] = {{0, true, 128, 129}, {0, false, 129, 128}, {1, true, 128, 129}, {1, false, 129, 129},
                        {1, false, 5, 5},    {2, true, 129, 129},  {2, true, 0, 0},     {2, false, 129, 128}};
  for (const Case& c : cases) {
    EXPECT_EQ(CombineInput(c.combination, c.active, c.value), c.result)
        << int(c.combination) << " " << c.active << " " << int(c.value);
  }
}

}  // namespace
}  // namespace switchtest
