// The thread P_Switch: it resets its watch-dog counter in its steps (not
// with the stall facility), loads its file, and a stop ends it with both
// switch command FIFOs emptied.
#include <gtest/gtest.h>
#include <pthread.h>
#include <stdlib.h>

#include "daemon/config/config_file.h"
#include "daemon/core/feature_set.h"
#include "daemon/core/idle_thread.h"
#include "daemon/core/threads.h"
#include "daemon/services/tests/switch/switch_fixture.h"

namespace switchtest {
namespace {

class SwitchThreadTest : public sim::SimRootTest {
 protected:
  void SetUp() override {
    sim::SimRootTest::SetUp();
    ASSERT_EQ(install::InstallDeviceData(Root()), 0);
    ASSERT_EQ(InitSeason("/etc/krsn.tbl", "/etc/usersn.tbl"), 1);
    ResetSwitchGlobals();
    lProdORBFeatureSet = PROD_FEATURE_BASE | PROD_FEATURE_ORB;
    // A file that does not load: alarm 44 tells that the thread loaded it.
    WriteFile(ORB_CONFIG_FILE, "[SWITCH]\nSwitch_Season=30\nProgFile=bad.prg\n");
    WriteFile("/var/local/orb/bad.prg", ":garbage");
    ASSERT_EQ(OpenConfigFile(), 0);
    SetORBState(ORB_STATE_CONFIGURED | ORB_STATE_TIME_SET);
  }
  void TearDown() override {
    unsetenv(STALL_THREAD_ENV);
    CloseConfigFile();
    ResetSwitchGlobals();
    lProdORBFeatureSet = 0;
    sim::SimRootTest::TearDown();
  }
  // Runs the thread until it has loaded its file, queues a command in each
  // FIFO and stops it.
  void RunAndStop() {
    nP_SwitchWD.store(100);
    pthread_t thread;
    ASSERT_EQ(StartSwitch(thread), 1);
    bool loaded = false;
    for (int i = 0; i < 1000 && !loaded; ++i) {
      loaded = IsAlarmSet(stAlarm, ALARM_SWITCH_FILE);
      if (!loaded) plat::SleepMs(10);
    }
    plat::SleepMs(50);
    FillSwitchCMD(&stSwitchCmdFifo1, 1, SWITCH_CMD_ON);
    FillSwitchCMD(&stSwitchCmdFifo2, 1, SWITCH_CMD_ON);
    EXPECT_EQ(StopSwitch(), 1);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(StopSwitch(), 0);
  }
};

TEST_F(SwitchThreadTest, RunsResetsItsCounterAndEmptiesTheFifosOnStop) {
  RunAndStop();
  EXPECT_EQ(nP_SwitchWD.load(), 0);
  EXPECT_FALSE(CheckSwitchCMD(&stSwitchCmdFifo1));
  EXPECT_FALSE(CheckSwitchCMD(&stSwitchCmdFifo2));
}

TEST_F(SwitchThreadTest, StalledThreadLeavesItsCounter) {
  setenv(STALL_THREAD_ENV, "P_Switch", 1);
  RunAndStop();
  EXPECT_EQ(nP_SwitchWD.load(), 100);
}

}  // namespace
}  // namespace switchtest
