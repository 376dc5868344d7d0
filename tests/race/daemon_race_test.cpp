// The daemon, built with ThreadSanitizer, runs on a fresh device while this
// process changes the board's inputs and edits the configuration several
// times a second. After an orderly stop no process of the device may have
// reported a data race or another threading error.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "daemon/core/tests/daemon_process.h"
#include "shared_data/data_offsets.h"
#include "src/filehand/mini.h"
#include "tests/race/device_load.h"
#include "tests/race/tsan_log.h"

namespace race {
namespace {

// About 25 s of load: 240 steps and a pause of 100 ms after each.
constexpr int kSteps = 240;
constexpr auto kStepPause = std::chrono::milliseconds(100);

class DaemonRaceTest : public e2e::DaemonTest {
 protected:
  // Report files of the device's processes, inside the device root.
  std::string LogPrefix() const { return Root() + "/tsan/report"; }
  std::string Reports() const { return ReadTsanLogs(LogPrefix()); }

  // True when the daemon has handled every request of these CHANGED slots.
  bool AllHandled(const std::vector<int32_t>& changed_slots) {
    for (int32_t slot : changed_slots) {
      uint8_t changed = 0;
      Area()->GetConfigByte(slot, &changed);
      if (changed != 0) return false;
    }
    return true;
  }

  // The stored language of the configuration file ("" when missing).
  static std::string StoredLanguage() {
    ListStruct* ini = NewIniFileFromDisk("/etc/orb7710.conf");
    if (ini == nullptr) return "";
    const char* value = QueryIniFile(ini, "GENERAL", "Language");
    const std::string language = value != nullptr ? value : "";
    DisposeIniFile(ini);
    return language;
  }
};

TEST_F(DaemonRaceTest, NoThreadingErrorUnderInputAndConfigurationChanges) {
  ASSERT_EQ(::mkdir((Root() + "/tsan").c_str(), 0755), 0);
  daemon().SetEnv("TSAN_OPTIONS", TsanOptions(LogPrefix(), ORB_TSAN_SUPPRESSIONS));
  ASSERT_TRUE(StartDaemon());
  ASSERT_TRUE(WaitSupervising()) << daemon().Output() << daemon().Errors() << Reports();
  CConfigData* area = Area();
  ASSERT_NE(area, nullptr);

  DeviceLoad load(board(), *area);
  for (int step = 0; step < kSteps && daemon().Running(); ++step) {
    ASSERT_TRUE(load.Step(step)) << "step " << step;
    std::this_thread::sleep_for(kStepPause);
  }
  ASSERT_TRUE(load.Restore());
  ASSERT_TRUE(daemon().Running()) << "the daemon ended under load:\n"
                                  << daemon().Output() << daemon().Errors() << Reports();

  // The load reached the threads: every edit handled and the last general
  // settings stored, inputs and links seen by the supervision.
  EXPECT_TRUE(e2e::WaitUntil([&] { return AllHandled(load.ChangedSlots()); }));
  EXPECT_EQ(StoredLanguage(), std::to_string(load.LastLanguage()));
  EXPECT_TRUE(LogHolds("P_Configure: New general config"));
  EXPECT_TRUE(LogHolds("P_Control: Link eth0 nok"));
  EXPECT_TRUE(LogHolds("P_Control: Link eth1 nok"));
  EXPECT_TRUE(DeviceFileHolds("/var/log/orberror.log", "Alarm 02 set:"));

  daemon().Signal(SIGTERM);
  EXPECT_EQ(daemon().WaitExit(), 0) << daemon().Output() << daemon().Errors();

  const std::string reports = Reports();
  EXPECT_NE(reports.find(kTsanRunning), std::string::npos)
      << "the daemon did not run with ThreadSanitizer:\n" << reports;
  EXPECT_EQ(reports.find(kTsanWarning), std::string::npos) << reports;
}

}  // namespace
}  // namespace race
