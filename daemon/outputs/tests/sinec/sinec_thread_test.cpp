// The thread P_SINEC: the device that cannot be opened ends it; a running
// thread resets its watch-dog counter, and a stop ends it and disables the
// driver.
#include <gtest/gtest.h>
#include <pthread.h>

#include <fstream>
#include <sstream>

#include "daemon/core/threads.h"
#include "daemon/outputs/tests/sinec/sinec_fixture.h"

namespace sinectest {
namespace {

class SinecThreadTest : public sim::SimRootTest {
 protected:
  void TearDown() override {
    ResetSinecGlobals();
    sim::SimRootTest::TearDown();
  }
  std::string Log() const {
    std::ifstream in(HostPath("/var/log/orb.log"));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST_F(SinecThreadTest, WithoutTheDeviceTheThreadEnds) {
  pthread_t thread;
  ASSERT_EQ(StartSINEC(thread), 1);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  EXPECT_NE(Log().find("P_SINEC: Can't open SINEC_DEVICE"), std::string::npos);
  EXPECT_EQ(StopSINEC(), 0);  // its run flag was cleared
}

TEST_F(SinecThreadTest, StopDisablesTheDriver) {
  ASSERT_EQ(install::InstallDeviceData(Root()), 0);
  ASSERT_EQ(InitSeason("/etc/krsn.tbl", "/etc/usersn.tbl"), 1);
  ASSERT_EQ(plat::System("insmod /lib/modules/orb7710mod.ko"), 0);
  WriteFile(ORB_CONFIG_FILE, "[SINEC]\nSinecMode=1\nSinecSeason=0\nSinecInterface=1\n");
  lProdORBFeatureSet = PROD_FEATURE_BASE | PROD_FEATURE_ORB;
  ASSERT_EQ(OpenConfigFile(), 0);
  SetORBState(ORB_STATE_CONFIGURED | ORB_STATE_TIME_SET | ORB_STATE_RED_MASTER);
  pthread_t thread;
  nP_SinecWD.store(100);
  ASSERT_EQ(StartSINEC(thread), 1);
  // The thread runs on the device clock: poll for at most 10 s.
  bool enabled = false;
  for (int i = 0; i < 1000 && !enabled; ++i) {
    enabled = sim::ReadState<sim::SinecState>(board(), sim::SinecState::kFile).send_mask == 1;
    if (!enabled) plat::SleepMs(10);
  }
  EXPECT_EQ(StopSINEC(), 1);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  EXPECT_TRUE(enabled);
  EXPECT_EQ(nP_SinecWD.load(), 0);  // reset in its steps
  EXPECT_EQ(sim::ReadState<sim::SinecState>(board(), sim::SinecState::kFile).send_mask, 0);
  CloseConfigFile();
  lProdORBFeatureSet = 0;
}

}  // namespace
}  // namespace sinectest
