// The daemon orb7710 as a whole on a simulated board: start, supervision,
// the stop by a signal and by a dead thread, and the start failures.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <ostream>
#include <string>
#include <vector>

#include "daemon/core/tests/daemon_process.h"
#include "sim/root/proc_view.h"
#include "sim/board/watchdog.h"

namespace e2e {
namespace {

constexpr const char* kHaltBanner = "* orb7710 will be halted             *";
constexpr const char* kReboot = "busybox reboot -f";

using DaemonE2ETest = DaemonTest;

TEST_F(DaemonE2ETest, StartsAndSupervisesWithTheWatchdogFed) {
  ASSERT_TRUE(StartDaemon());
  ASSERT_TRUE(WaitSupervising()) << daemon().Output() << daemon().Errors();
  EXPECT_TRUE(DeviceFileHolds("/ram/dataofs", "OFS_")) << DeviceFile("/ram/dataofs");
  EXPECT_TRUE(LogHolds("... Startup!"));
  EXPECT_TRUE(LogHolds("main: lProdORBFeatureSet ORB7710"));
  EXPECT_NE(daemon().Output().find("  FPGA Version: 350375"), std::string::npos)
      << daemon().Output();
  EXPECT_TRUE(JournalHolds("/sbin/insmod /lib/modules/orb_fpga.ko"));
  EXPECT_TRUE(JournalHolds("/sbin/insmod /lib/modules/orb7710mod.ko"));
  // The module made its nodes, so none was made by hand.
  EXPECT_FALSE(JournalHolds("mknod"));

  // The watchdog runs with 5 s once the configuration is loaded and keeps
  // being fed.
  const sim::WatchdogInfo first = sim::WatchdogStatus(board());
  ASSERT_TRUE(WaitUntil([&] { return sim::WatchdogStatus(board()).feeds > first.feeds + 50; }));
  const sim::WatchdogInfo later = sim::WatchdogStatus(board());
  EXPECT_TRUE(later.armed);
  EXPECT_EQ(later.timeout, 5);
  EXPECT_EQ(later.expiries, 0u);
  EXPECT_FALSE(later.overdue);
  EXPECT_TRUE(daemon().Running());
}

TEST_F(DaemonE2ETest, TermSignalDuringSupervisionStopsAndReboots) {
  ASSERT_TRUE(StartDaemon());
  ASSERT_TRUE(WaitSupervising()) << daemon().Output();
  daemon().Signal(SIGTERM);
  EXPECT_EQ(daemon().WaitExit(), 0) << daemon().Output();

  const std::string out = daemon().Output();
  EXPECT_NE(out.find(kHaltBanner), std::string::npos) << out;
  EXPECT_NE(out.find("Shutdown: released config file"), std::string::npos);
  // The threads stop in reverse order, the configuration thread last.
  const size_t display = out.find("Shutdown: stopped P_Display\n");
  const size_t configure = out.find("Shutdown: stopped P_Configure\n");
  ASSERT_NE(display, std::string::npos) << out;
  ASSERT_NE(configure, std::string::npos) << out;
  EXPECT_LT(display, configure);
  EXPECT_NE(out.find("Shutdown : release DCF1_IN_DEVICE"), std::string::npos);
  EXPECT_TRUE(LogHolds("ORBSigHandler: Term-Signal detected"));
  EXPECT_TRUE(LogHolds("... Shutdown!"));
  EXPECT_TRUE(JournalHolds("/sbin/rmmod orb7710mod"));
  EXPECT_TRUE(JournalHolds(kReboot));
  EXPECT_TRUE(EventsHold("] reboot"));
  // Left armed with the long timeout until the device has rebooted.
  EXPECT_EQ(sim::WatchdogStatus(board()).timeout, 255);
}

// In daemon mode the starting command sees exit status 1 while the daemon
// runs on, detached, and still stops and reboots on SIGTERM.
TEST_F(DaemonE2ETest, DaemonModeDetachesAndTheStarterSeesStatusOne) {
  ASSERT_TRUE(StartDaemon({"-d"}));
  EXPECT_EQ(daemon().WaitExit(), 1);
  // The process started has ended: wait for the detached one.
  ASSERT_TRUE(WaitUntil([this] { return (OrbState() & 0x3) == 0x3; }));
  sim::ProcView view(board());
  pid_t detached = 0;
  for (const sim::DeviceProcess& process : view.Processes()) {
    if (process.args == std::vector<std::string>{"/orbapp/bin/orb7710", "-d"})
      detached = process.pid;
  }
  ASSERT_NE(detached, 0);
  EXPECT_NE(detached, daemon().Pid());
  ASSERT_EQ(::kill(detached, SIGTERM), 0);
  EXPECT_TRUE(WaitUntil([&] { return !view.IsLive(detached); }));
  EXPECT_TRUE(JournalHolds(kReboot));
  // Its output went nowhere: the starter saw the banner only.
  EXPECT_EQ(daemon().Output().find("Shutdown:"), std::string::npos);
}

TEST_F(DaemonE2ETest, MissingConfigurationFileEndsTheStart) {
  ASSERT_EQ(::unlink(HostPath("/etc/orb7710.conf").c_str()), 0);
  ASSERT_TRUE(StartDaemon());
  EXPECT_EQ(daemon().WaitExit(), 1) << daemon().Output();
  EXPECT_TRUE(LogHolds("ERROR: Startup: Can't open ORB_CONFIG_FILE"));
  EXPECT_TRUE(LogHolds("... Shutdown!"));
  EXPECT_FALSE(JournalHolds(kReboot));
}

TEST_F(DaemonE2ETest, ConfigurationOfGarbageLinesStillStarts) {
  WriteFile("/etc/orb7710.conf",
            "this is no ini file\n[[[\n=====\nLanguage=\x01\x02\n[GENERAL\nkey without section\n"
            "\xff\xfe\xfd\n[TIMESOURCE]\nSourceType=banana\n");
  ASSERT_TRUE(StartDaemon());
  EXPECT_TRUE(WaitSupervising()) << daemon().Output();
  EXPECT_FALSE(LogHolds("Startup: Can't open"));
}

// A time thread that hangs in its start: main stops waiting for it after 60 s
// (feeding the watchdog until then), and the daemon stops and reboots.
TEST_F(DaemonE2ETest, TimeThreadThatNeverStartsEndsInAReboot) {
  daemon().SetEnv("ORB_TEST_HANG_START", "P_Time");
  ASSERT_TRUE(StartDaemon());
  EXPECT_EQ(daemon().WaitExit(110), 0) << daemon().Output();
  EXPECT_TRUE(LogHolds("ERROR: main: TimeThread not started after 60000 ms"))
      << DeviceFile("/var/log/orb.log");
  const std::string out = daemon().Output();
  EXPECT_EQ(out.find("FPGA Version"), std::string::npos) << out;  // never got that far
  EXPECT_NE(out.find("Shutdown: stopped P_Time\n"), std::string::npos) << out;
  EXPECT_NE(out.find(kHaltBanner), std::string::npos) << out;
  EXPECT_TRUE(JournalHolds(kReboot));
  EXPECT_EQ(sim::WatchdogStatus(board()).expiries, 0u);
}

// A thread that stops resetting its watch-dog counter is found dead; the
// daemon stops and reboots.
struct StalledThreadCase {
  const char* thread;
  const char* dead_message;
};
void PrintTo(const StalledThreadCase& c, std::ostream* os) { *os << c.thread; }

class DaemonStalledThreadTest : public DaemonTest,
                                public ::testing::WithParamInterface<StalledThreadCase> {};

TEST_P(DaemonStalledThreadTest, IsReportedDeadAndTheDeviceReboots) {
  daemon().SetEnv("ORB_TEST_STALL_THREAD", GetParam().thread);
  ASSERT_TRUE(StartDaemon());
  EXPECT_EQ(daemon().WaitExit(), 0) << daemon().Output();
  EXPECT_TRUE(LogHolds(std::string("ERROR: ") + GetParam().dead_message))
      << DeviceFile("/var/log/orb.log");
  // Only the stalled thread is dead.
  EXPECT_EQ(DeviceFile("/var/log/orb.log").find(" dead"),
            DeviceFile("/var/log/orb.log").rfind(" dead"));
  EXPECT_TRUE(JournalHolds(kReboot));
  EXPECT_NE(daemon().Output().find(kHaltBanner), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Threads, DaemonStalledThreadTest,
    ::testing::Values(StalledThreadCase{"P_Time", "CheckThreadsRunning: P_Time dead"},
                      StalledThreadCase{"P_Karuline2", "CheckThreadsRunning: P_KARULine2 dead"},
                      StalledThreadCase{"P_Display", "CheckThreadsRunning: P_Display dead"}),
    [](const ::testing::TestParamInfo<StalledThreadCase>& info) {
      return std::string(info.param.thread).substr(2);
    });

// Any command line but none or "-d" prints the usage and ends with 1.
class DaemonCommandLineTest : public DaemonTest,
                              public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(DaemonCommandLineTest, BadCommandLinePrintsTheUsage) {
  ASSERT_TRUE(daemon().Start(GetParam()));
  EXPECT_EQ(daemon().WaitExit(), 1);
  const std::string out = daemon().Output();
  EXPECT_NE(out.find("Usage (for daemon) :  orb7710 -d\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Usage (for console):  orb7710\n"), std::string::npos) << out;
  EXPECT_EQ(DeviceFile("/var/log/orb.log"), "");
}

INSTANTIATE_TEST_SUITE_P(Arguments, DaemonCommandLineTest,
                         ::testing::Values(std::vector<std::string>{"-x"},
                                           std::vector<std::string>{"-d", "-d"},
                                           std::vector<std::string>{"d"},
                                           std::vector<std::string>{"-d", "extra"}));

}  // namespace
}  // namespace e2e
