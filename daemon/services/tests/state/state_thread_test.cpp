// The thread P_State: mode 0 makes the device master; while the board's
// role file exists it decides the role instead of the election; a stop ends
// the thread.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdio>
#include <string>

#include "daemon/config/config_file.h"
#include "daemon/core/alarms.h"
#include "daemon/core/daemon_state.h"
#include "daemon/core/feature_set.h"
#include "daemon/core/role_standin.h"
#include "daemon/core/threads.h"
#include "install/install_data.h"
#include "platform/clock.h"
#include "sim/testing/sim_root.h"

namespace {

class StateThreadTest : public sim::SimRootTest {
 protected:
  void SetUp() override {
    sim::SimRootTest::SetUp();
    ASSERT_EQ(install::InstallDeviceData(Root()), 0);
    lProdORBFeatureSet = PROD_FEATURE_BASE | PROD_FEATURE_ORB;
    WriteFile(ORB_CONFIG_FILE, "[REDUNDANT]\nMode=0\n");
    ASSERT_EQ(OpenConfigFile(), 0);
    lORBState.store(ORB_STATE_CONFIGURED);
    lConfigChanged.store(0);
  }
  void TearDown() override {
    CloseConfigFile();
    lORBState.store(0);
    lProdORBFeatureSet = 0;
    sim::SimRootTest::TearDown();
  }
  void Start() { ASSERT_EQ(StartStateHandler(thread_), 1); }
  void Stop() {
    EXPECT_EQ(StopStateHandler(), 1);
    EXPECT_EQ(pthread_join(thread_, nullptr), 0);
    EXPECT_EQ(StopStateHandler(), 0);
  }
  // Whether the role bits come to equal `bits` within 10 s of device time.
  static bool WaitForRole(uint32_t bits) {
    for (int i = 0; i < 1000; ++i) {
      if ((lORBState.load() & (ORB_STATE_RED_MASTER | ORB_STATE_RED_SLAVE)) == bits) return true;
      plat::SleepMs(10);
    }
    return false;
  }
  pthread_t thread_{};
};

TEST_F(StateThreadTest, ModeZeroMakesMaster) {
  Start();
  EXPECT_TRUE(WaitForRole(ORB_STATE_RED_MASTER));
  Stop();
}

// The election would make the device master (mode 0); the role file keeps
// it slave, and the election never runs while the file is there. Once the
// file goes, the election starts from no role.
TEST_F(StateThreadTest, RoleFileOverridesTheElection) {
  WriteFile(SIM_ROLE_FILE, "slave\n");
  Start();
  EXPECT_TRUE(WaitForRole(ORB_STATE_RED_SLAVE));
  plat::SleepMs(1500);  // more steps of the thread: still no master bit
  EXPECT_EQ(lORBState.load() & (ORB_STATE_RED_MASTER | ORB_STATE_RED_SLAVE), ORB_STATE_RED_SLAVE);
  std::remove(HostPath(SIM_ROLE_FILE).c_str());
  EXPECT_TRUE(WaitForRole(ORB_STATE_RED_MASTER));
  Stop();
}

}  // namespace
