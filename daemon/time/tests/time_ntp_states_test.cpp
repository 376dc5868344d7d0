// The time thread's NTP paths through its state functions: supervision and
// (re)start of the NTP daemon with a process list of the simulated device
// and status records made by hand, the NTP alarm, NTP as backup source, the
// first time from NTP, and the sample a redundancy slave takes from its NTP
// peer.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "daemon/core/control_state.h"
#include "daemon/time/ntp_config.h"
#include "daemon/time/tests/ntp_status_records.h"
#include "daemon/time/tests/time_fixture.h"
#include "daemon/time/time_alarms.h"
#include "daemon/time/time_ntp.h"
#include "daemon/time/time_ntp_status.h"
#include "daemon/time/time_steps.h"
#include "shared_data/data_offsets.h"
#include "sim/root/proc_view.h"
#include "sim/shell/command_registry.h"

namespace {

using timetest::Address;
using timetest::Assoc;
using timetest::TimeStateTest;

// Each start of the NTP daemon writes this log line; the tests count it to know how many starts
// took place.
constexpr const char* kStartLog = "StartAppl: /orbapp/bin/ntpd -n -c/etc/ntp.conf &";

// The status record the fake query answers with, and its result.
tstNTPData gStatus{};
int gStatusResult = 1;
// SetUp installs this as the NTP status query, so each status query of the code under test returns
// the test's gStatus and reports gStatusResult; setting the result to 0 makes the query fail.
int FakeQuery(tstNTPData* data) {
  *data = gStatus;
  return gStatusResult;
}

// Adds to the time fixture a device command for the NTP daemon, the fake status query, and a child
// process that the simulated process list shows as the running daemon.
class TimeNTPStatesTest : public TimeStateTest {
 protected:
  void SetUp() override {
    TimeStateTest::SetUp();
    // The started NTP daemon is a command line only: it ends at once.
    sim::RegisterCommand("/orbapp/bin/ntpd", [](sim::CommandContext&, const std::vector<std::string>&) { return 0; });
    // The status record, the shared NTP data and the reach byte are globals, so every test starts
    // them from zero.
    gStatus = tstNTPData{};
    gStatusResult = 1;
    SetNTPDataQuery(FakeQuery);
    stNTPData = tstNTPData{};
    byNtpReach.store(0);
  }
  // The forked child is killed before the fixture below is torn down, and the query is uninstalled
  // so later tests do not reach FakeQuery.
  void TearDown() override {
    StopDaemon();
    SetNTPDataQuery(nullptr);
    stNTPData = tstNTPData{};
    TimeStateTest::TearDown();
  }

  // A process of the device that stands for a running NTP daemon.
  void RunDaemon() {
    // The child only waits in pause and never returns into the test runner; registered under the
    // daemon's command line, its pid is what the watch state finds.
    daemon_ = fork();
    if (daemon_ == 0) {
      for (;;) pause();
    }
    ASSERT_GT(daemon_, 0);
    ASSERT_EQ(sim::ProcView(board()).Register(daemon_, {"/orbapp/bin/ntpd", "-n", "-c/etc/ntp.conf"}), 0);
  }
  // SIGKILL and waitpid reap the child; resetting daemon_ to 0 lets TearDown call this again after
  // a test already did.
  void StopDaemon() {
    if (daemon_ <= 0) return;
    kill(daemon_, SIGKILL);
    waitpid(daemon_, nullptr, 0);
    daemon_ = 0;
  }
  // Runs exactly one state function from the given state, discarding what it prints; after a start
  // it waits until the started command has left the process list.
  void Step(int state) {
    state_.nState = state;
    testing::internal::CaptureStdout();
    TimeStep(state_);
    testing::internal::GetCapturedStdout();
    if (state == TIME_NTP_START) WaitForStartedToEnd();
  }
  // A start lists the started command at once; it ends at once too, but in
  // the host's time: the next look-up must not find it.
  void WaitForStartedToEnd() {
    // Up to 500 looks 10 ms apart, about 5 s; only processes other than the RunDaemon child whose
    // first argument is the daemon count as a start still running.
    for (int i = 0; i < 500; ++i) {
      bool started = false;
      for (const sim::DeviceProcess& process : sim::ProcView(board()).Processes()) {
        started = started || (process.pid != daemon_ && !process.args.empty() && process.args[0] == "/orbapp/bin/ntpd");
      }
      if (!started) return;
      usleep(10000);
    }
    ADD_FAILURE() << "the started NTP daemon does not end";
  }
  int LogCount(const std::string& text) {
    const std::string log = ReadFile("/var/log/orb.log");
    int count = 0;
    // Searching on from at + 1 counts overlapping matches too.
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
    return count;
  }
  // The tests read byte 0 of this record as the stratum and byte 1 as the leap value handed to the
  // NTP daemon.
  sim::RefclockState Refclock() { return sim::ReadState<sim::RefclockState>(board(), sim::RefclockState::kFile); }
  bool Journaled(const std::string& text) { return hwtest::FileHolds(board().StatePath(sim::kJournal), text); }

  pid_t daemon_ = 0;
};

TEST_F(TimeNTPStatesTest, DaemonStartsOnceTheTimeIsSetAndIsRestartedWithAFreshConfigurationWhenGone) {
  state_.stTime.bySourceType = 1;
  // Before the time is set nothing is started; the driver hears stratum 16.
  Step(TIME_NTP_WATCH);
  // Without a daemon the watch moves on to the start, but raises no alarm before the time is set.
  EXPECT_EQ(state_.nState, TIME_NTP_START);
  EXPECT_FALSE(Alarm(ALARM_NTP_FAILED));
  Step(TIME_NTP_START);
  EXPECT_EQ(state_.nState, TIME_SECOND);
  EXPECT_FALSE(state_.bNTPStarted);
  EXPECT_EQ(Refclock().record[0], 16);
  EXPECT_FALSE(Logged(kStartLog));

  SetORBState(ORB_STATE_TIME_SET);
  WriteFile(NTP_DRIFT_FILE, "11.5\n");
  Step(TIME_NTP_START);
  EXPECT_TRUE(state_.bNTPStarted);
  EXPECT_EQ(state_.nNTPQueryCounter, TIME_NTP_QUERY_COUNT);
  EXPECT_TRUE(Logged(kStartLog));
  // The start overwrote the drift file that held 11.5.
  EXPECT_EQ(ReadFile(NTP_DRIFT_FILE), "0.0\n");
  EXPECT_TRUE(hwtest::FileHolds(HostPath(NTP_CONF_FILE), "server 127.127.250.0 maxpoll 1 prefer\n"));

  // Found in the process list: supervised, no alarm.
  RunDaemon();
  Step(TIME_NTP_WATCH);
  EXPECT_EQ(state_.nState, TIME_SECOND);
  EXPECT_EQ(state_.lNTPPid, daemon_);
  EXPECT_FALSE(Alarm(ALARM_NTP_FAILED));

  // Gone: alarm 21, and a new start with the configuration written anew.
  StopDaemon();
  WriteFile(NTP_CONF_FILE, "# operator\n");
  // The watch finds the pid gone: it logs, raises the alarm and goes to the start.
  Step(TIME_NTP_WATCH);
  EXPECT_EQ(state_.nState, TIME_NTP_START);
  EXPECT_TRUE(Logged("ERROR: P_Time: NTP failed"));
  EXPECT_TRUE(Alarm(ALARM_NTP_FAILED));
  Step(TIME_NTP_START);
  EXPECT_EQ(LogCount(kStartLog), 2);
  // The configuration must begin with the operator's line followed directly by NTP_CONF_MARKER.
  EXPECT_EQ(ReadFile(NTP_CONF_FILE).rfind(std::string("# operator\n") + NTP_CONF_MARKER, 0), 0u);

  // The next status query of the running daemon clears the alarm.
  RunDaemon();
  // The first watch takes the new pid; the second, with the counter at 0, queries the status,
  // clears the alarm and reloads the counter.
  Step(TIME_NTP_WATCH);
  state_.nNTPQueryCounter = 0;
  Step(TIME_NTP_WATCH);
  EXPECT_FALSE(Alarm(ALARM_NTP_FAILED));
  EXPECT_EQ(state_.nNTPQueryCounter, TIME_NTP_QUERY_COUNT);
}

// With source type 3 the written configuration carries the other server line and none of the own
// clock, and the start takes back the restart request.
TEST_F(TimeNTPStatesTest, RestartRequestAndSourceNTPWriteTheConfigurationWithoutOwnClock) {
  state_.stTime.bySourceType = 3;
  RunDaemon();
  Step(TIME_NTP_WATCH);  // found
  RaiseConfigChanged(CFG_CHANGED_NTP);
  Step(TIME_NTP_WATCH);
  EXPECT_EQ(state_.nState, TIME_NTP_START);
  Step(TIME_NTP_START);
  EXPECT_FALSE(TestConfigChanged(CFG_CHANGED_NTP));
  const std::string conf = ReadFile(NTP_CONF_FILE);
  EXPECT_NE(conf.find("server 127.127.1.0 minpoll 6\n"), std::string::npos);
  EXPECT_EQ(conf.find("127.127.250.0"), std::string::npos);
  EXPECT_TRUE(Logged(kStartLog));
}

TEST_F(TimeNTPStatesTest, RoleChangeOverTheSerialLinkRewritesTheConfiguration) {
  RunDaemon();
  byStratumORB.store(4);
  Step(TIME_NTP_WATCH);  // found, no role yet
  EXPECT_EQ(state_.nState, TIME_SECOND);
  // A role change without the serial link is no reason.
  SetORBState(ORB_STATE_RED_MASTER);
  Step(TIME_NTP_WATCH);
  EXPECT_EQ(state_.nState, TIME_SECOND);
  SetORBState(ORB_STATE_RED_SERIAL_LINK);
  ClearORBState(ORB_STATE_RED_MASTER);
  SetORBState(ORB_STATE_RED_SLAVE);
  Step(TIME_NTP_WATCH);
  EXPECT_EQ(state_.nState, TIME_NTP_START);
  // The slave serves its own stratum; the NTP daemon gets the own clock.
  Step(TIME_NTP_START);
  EXPECT_EQ(Refclock().record[0], 4);
  EXPECT_TRUE(hwtest::FileHolds(HostPath(NTP_CONF_FILE), "server 127.127.250.0 maxpoll 1 prefer\n"));
  EXPECT_TRUE(Logged(kStartLog));
}

// Derived from the cases: the stratum handed over is the own one less one, 16 while NTP is the
// backup; the leap value is 1 for modes 1 and 2 and 2 for mode 255, but only with a warning and
// without the backup.
TEST_F(TimeNTPStatesTest, RunningDaemonHearsTheOwnStratumAndLeapEverySecond) {
  RunDaemon();
  Step(TIME_NTP_WATCH);  // found
  struct Case {
    uint8_t own;
    bool warning;
    uint8_t mode;
    bool backup;
    uint8_t stratum;
    uint8_t leap;
  };
  const Case cases[] = {
      {3, false, 1, false, 2, 0},  {1, false, 0, false, 0, 0},  {16, false, 0, false, 15, 0},
      {3, true, 1, false, 2, 1},   {3, true, 2, false, 2, 1},   {3, true, 255, false, 2, 2},
      {3, true, 1, true, 16, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.own} << " " << c.warning << " " << int{c.mode} << " " << c.backup);
    byStratumORB.store(c.own);
    state_.bLeapWarning = c.warning;
    state_.stTime.byLeapMode = c.mode;
    if (c.backup) SetORBState(ORB_STATE_NTP_BACKUP);
    // Kept away from 0, at which the other tests make the watch query the status.
    state_.nNTPQueryCounter = 5;
    Step(TIME_NTP_WATCH);
    EXPECT_EQ(state_.nState, TIME_SECOND);
    EXPECT_EQ(Refclock().record[0], c.stratum);
    EXPECT_EQ(Refclock().record[1], c.leap);
  }
}

TEST_F(TimeNTPStatesTest, StatusQueryGivesTheStrataTheSourceAndAlarm19AfterTheCounter) {
  RunDaemon();
  Step(TIME_NTP_WATCH);  // found
  state_.bNTPStarted = true;
  gStatus.lValid = 1;
  gStatus.astAssoc[0] = Assoc(NTP_SEL_SYSPEER, Address(192, 0, 2, 1), 2, 120);
  gStatus.astAssoc[1] = Assoc(NTP_SEL_CANDIDATE, Address(192, 0, 2, 2), 3, -80);
  state_.nNTPQueryCounter = 0;
  Step(TIME_NTP_WATCH);
  // The system peer gives the system peer stratum and the published stratum and offset; the
  // candidate gives the peer stratum.
  EXPECT_EQ(state_.byNTPSysPeerStratum, 2);
  EXPECT_EQ(state_.byNTPPeerStratum, 3);
  EXPECT_EQ(AreaByte(OFS_TINFO_NTP_STRATUM), 2);
  EXPECT_EQ(AreaLong(OFS_TINFO_NTP_OFFSET), 120);
  state_.nNTPAlarmCounter = 0;
  SetAlarm(stAlarm, ALARM_NTP_NO_PEER);
  // With the alarm counter at 0 the alarm state evaluates; a system peer clears alarm 19 and
  // reloads the counter.
  Step(TIME_NTP_ALARM);
  EXPECT_FALSE(Alarm(ALARM_NTP_NO_PEER));
  EXPECT_EQ(state_.nNTPAlarmCounter, TIME_NTP_ALARM_COUNT);

  // No system peer any more: alarm 19 once the 300 s have run out.
  gStatus.astAssoc[0] = Assoc(NTP_SEL_CANDIDATE, Address(192, 0, 2, 1), 2, 120);
  state_.nNTPQueryCounter = 0;
  Step(TIME_NTP_WATCH);
  EXPECT_EQ(state_.byNTPSysPeerStratum, 16);
  // A counter of 1 still holds the alarm back; only 0 raises it.
  state_.nNTPAlarmCounter = 1;
  Step(TIME_NTP_ALARM);
  EXPECT_FALSE(Alarm(ALARM_NTP_NO_PEER));
  state_.nNTPAlarmCounter = 0;
  Step(TIME_NTP_ALARM);
  EXPECT_TRUE(Alarm(ALARM_NTP_NO_PEER));

  // A failed query: logged, the record out of use.
  gStatusResult = 0;
  state_.nNTPQueryCounter = 0;
  // A failed query also drops the peer stratum to 16 and the slave peer.
  Step(TIME_NTP_WATCH);
  EXPECT_TRUE(Logged("ERROR: P_Time: No NTP data!"));
  EXPECT_EQ(stNTPData.lValid, 0);
  EXPECT_EQ(state_.byNTPPeerStratum, 16);
  EXPECT_FALSE(state_.bSlavePeer);
}

TEST_F(TimeNTPStatesTest, SlaveTakesTheNearestCandidateOfTheLastQuery) {
  RunDaemon();
  Step(TIME_NTP_WATCH);  // found
  gStatus.lValid = 1;
  gStatus.astAssoc[0] = Assoc(NTP_SEL_SYSPEER, Address(127, 127, 28, 0), 1, 0);
  gStatus.astAssoc[1] = Assoc(NTP_SEL_CANDIDATE, Address(192, 0, 2, 1), 2, -2500000);
  gStatus.astAssoc[2] = Assoc(NTP_SEL_CANDIDATE, Address(192, 0, 2, 2), 3, 700);
  state_.nNTPQueryCounter = 0;
  Step(TIME_NTP_WATCH);
  // Of the two candidates the one at 700 is nearer than the one at -2500000, and it is the one
  // taken below.
  ASSERT_TRUE(state_.bSlavePeer);

  SetORBState(ORB_STATE_RED_SLAVE);
  state_.stWork = tstTimeWork{};
  state_.llLastSampleTime = 0;
  Step(TIME_NTP);
  EXPECT_EQ(state_.nState, TIME_HANDOVER);
  EXPECT_EQ(state_.stWork.byType, SAMPLE_TYPE_NTP_BACKUP);
  EXPECT_EQ(state_.stWork.bySource, 3);
  EXPECT_EQ(state_.stWork.byStratum, 3);
  EXPECT_EQ(state_.stWork.lOffsetS, 0);
  // The 700 of the association arrives as 700000 ns, with stratum 3 and source 3.
  EXPECT_EQ(state_.stWork.lOffsetNs, 700000);
  // The sample is stamped with the time of the query it came from.
  EXPECT_EQ(state_.llLastSampleTime, state_.llNTPQueryTime);
  EXPECT_GT(state_.llNTPQueryTime, 0);
}

TEST_F(TimeNTPStatesTest, PrimarySourceSilentSwitchesToNTPAsBackupAndBack) {
  state_.stTime.bySourceType = 1;
  byStratumORB.store(6);
  state_.byNTPPeerStratum = 2;
  state_.stWork = tstTimeWork{};
  Step(TIME_SUPERVISE);
  // An NTP peer at stratum 2 against the own 6 switches to NTP as backup at once.
  EXPECT_TRUE(TestORBState(ORB_STATE_NTP_BACKUP));
  EXPECT_TRUE(Logged("INFO:  P_Time: Switch to NTP as backup"));
  EXPECT_EQ(state_.nState, TIME_HANDOVER);
  // The next silent second takes its sample from NTP.
  Step(TIME_SUPERVISE);
  EXPECT_TRUE(Alarm(ALARM_NTP_BACKUP));
  EXPECT_EQ(state_.nState, TIME_NTP);
  uint8_t record[NTP_SAMPLE_RECORD_SIZE] = {};
  record[1] = SAMPLE_TYPE_NTP_BACKUP;
  // The tests place the sample type in byte 1 and the offset at byte 8; -4000 here comes out as
  // -4000000 ns, and byte 58 ends up in the reach byte.
  timetest::PutLE(record + 8, static_cast<uint32_t>(-4000));
  record[56] = 2;
  record[58] = 0x3f;
  ASSERT_EQ(sim::PutNtpSample(board(), record), 0);
  Step(TIME_NTP);
  EXPECT_EQ(state_.stWork.byType, SAMPLE_TYPE_NTP_BACKUP);
  EXPECT_EQ(state_.stWork.lOffsetNs, -4000000);
  EXPECT_EQ(byNtpReach.load(), 0x3f);
  // The receiver is back.
  state_.stWork.byType = SAMPLE_TYPE_FULL;
  Step(TIME_SUPERVISE);
  EXPECT_FALSE(TestORBState(ORB_STATE_NTP_BACKUP));
  EXPECT_FALSE(Alarm(ALARM_NTP_BACKUP));
  EXPECT_TRUE(Logged("INFO:  P_Time: Switch to primary timesource"));
  // Without a better NTP peer nothing switches.
  ClearAllAlarms(stAlarm);
  state_.byNTPPeerStratum = 5;
  state_.stWork = tstTimeWork{};
  Step(TIME_SUPERVISE);
  EXPECT_FALSE(TestORBState(ORB_STATE_NTP_BACKUP));
}

TEST_F(TimeNTPStatesTest, FirstTimeFromNTPAsBackupAfterTheStartCountIsLoggedOnce) {
  const int64_t before = DeviceSeconds();
  // The device clock is stepped to read 900000000 s; byte 4 of the record holds the way back to
  // the real time.
  ASSERT_EQ(plat::DeviceClock().Step((900000000 - before) * 1000000000LL), 0);
  state_.stTime.bySourceType = 1;
  std::snprintf(state_.stNTP.astServer[1].szAddress, CFG_ADDRESS_LEN, "192.0.2.5");
  state_.nStartCounter = 0;
  uint8_t record[NTP_SAMPLE_RECORD_SIZE] = {};
  record[1] = SAMPLE_TYPE_NTP;
  timetest::PutLE(record + 4, static_cast<uint32_t>(before - 900000000));
  record[56] = 3;
  record[58] = 0x1;
  ASSERT_EQ(sim::PutNtpSample(board(), record), 0);
  Step(TIME_WAIT_VALID);
  // The first time is set with the address of the second server, the only one configured here.
  EXPECT_TRUE(Journaled("/orbapp/bin/ntpdate -b '192.0.2.5'"));
  EXPECT_EQ(Steps().steps, 1u);
  EXPECT_EQ(stTimeSample.bySampleType.load(), SAMPLE_TYPE_NTP_BACKUP);
  EXPECT_EQ(stTimeSample.bySource.load(), 3);
  EXPECT_EQ(byNtpReach.load(), 1);
  EXPECT_TRUE(TestORBState(ORB_STATE_NTP_BACKUP));
  EXPECT_TRUE(Alarm(ALARM_NTP_BACKUP));
  EXPECT_EQ(state_.nState, TIME_FIRST);
  for (int pass = 0; pass < 2; ++pass) Step(state_.nState);  // 2, then 5 with a valid time
  EXPECT_EQ(state_.nState, TIME_WAIT_SLEW);
  EXPECT_EQ(LogCount("P_Time: First time NTP as backup"), 1);
}

TEST_F(TimeNTPStatesTest, NTPSourceAsksTheServersInTurnAfterHundredLinkPasses) {
  state_.stTime.bySourceType = 3;
  std::snprintf(state_.stNTP.astServer[0].szAddress, CFG_ADDRESS_LEN, "192.0.2.11");
  std::snprintf(state_.stNTP.astServer[2].szAddress, CFG_ADDRESS_LEN, "192.0.2.13");
  nLink0State.store(0x4);
  state_.byLinkPasses = 99;
  // The 99 passes already made plus this one reach a hundred, and still no server is asked.
  Step(TIME_FIRST);  // the hundredth pass: not yet
  EXPECT_FALSE(Journaled("ntpdate"));
  EXPECT_EQ(state_.nState, TIME_FIRST);
  // Each later pass asks the next configured server, passing over the empty second entry and
  // wrapping back to the first.
  for (const char* server : {"192.0.2.11", "192.0.2.13", "192.0.2.11"}) {
    // Emptying the journal lets each check see only the call of its own pass.
    std::ofstream(board().StatePath(sim::kJournal), std::ios::trunc);
    Step(TIME_FIRST);
    EXPECT_EQ(state_.nState, TIME_WAIT_VALID);
    EXPECT_TRUE(Journaled(std::string("/orbapp/bin/ntpdate -b '") + server + "'")) << server;
  }
  // The link state is shared, so the test puts it back.
  nLink0State.store(0);
}

}  // namespace
