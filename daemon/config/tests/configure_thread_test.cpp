// The configuration thread as a thread: start and stop, the start of the
// thread (area, publication, MAC, network) and the order of its cycle.
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "daemon/config/config_handover.h"
#include "daemon/config/configure_thread.h"
#include "daemon/config/tests/configure_fixture.h"
#include "daemon/core/daemon_state.h"
#include "daemon/core/feature_set.h"
#include "daemon/core/threads.h"
#include "daemon/hw/hw_i2c.h"
#include "shared_data/config_data.h"
#include "shared_data/data_offsets.h"
#include "sim/board/fram.h"
#include "sim/root/file_util.h"
#include "sim/root/usb_stick.h"

namespace cfgtest {
namespace {

constexpr size_t kFramMACAddress = 296;

class ConfigureThreadTest : public ConfigureTest {
 protected:
  void SetUp() override {
    ConfigureTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(OpenI2CBus(), 0);
  }
  void TearDown() override {
    CloseI2CBus();
    ConfigureTest::TearDown();
  }

  // Polls until the condition holds; false when it never does (a hung
  // thread fails the test instead of blocking the run).
  static bool WaitUntil(const std::function<bool()>& condition) {
    for (int i = 0; i < 30000; ++i) {
      if (condition()) return true;
      usleep(1000);
    }
    return false;
  }
};

TEST_F(ConfigureThreadTest, RunsItsCycleUntilStopped) {
  // The area of an earlier run keeps stale values until they are published.
  SetByte(OFS_GEN_LANG, 9);
  pthread_t thread;
  ASSERT_EQ(StartConfigure(thread), 1);
  ASSERT_TRUE(WaitUntil([] { return TestORBState(ORB_STATE_CONFIGURED); }));
  EXPECT_EQ(Byte(OFS_GEN_LANG), 0);
  EXPECT_EQ(Long(OFS_PROD_FEATURE_SET), PROD_FEATURE_BASE | PROD_FEATURE_ORB);
  EXPECT_NE(ReadFile("/ram/dataofs").find("OFS_GEN_LANG "), std::string::npos);
  EXPECT_NE(ReadFile("/etc/network/interfaces").find("hwaddress ether 02:4b:7e:00:00:01"), std::string::npos);
  EXPECT_NE(Journal().find("/etc/init.d/sshd"), std::string::npos);

  // A change made by another program is taken within the cycle.
  SetByte(OFS_GEN_LANG, 1);
  SetByte(OFS_GEN_CHANGED, 1);
  EXPECT_TRUE(WaitUntil([this] { return Byte(OFS_GEN_UPDATE) == 3; }));
  EXPECT_EQ(Byte(OFS_GEN_CHANGED), 0);
  EXPECT_NE(LogPos("P_Configure: New general config"), std::string::npos);

  EXPECT_EQ(StopConfigure(), 1);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  EXPECT_EQ(StopConfigure(), 0);
  // The area stays usable for the other threads.
  ASSERT_NE(poConfigData, nullptr);
  SetByte(OFS_GEN_LANG, 2);
  EXPECT_EQ(Byte(OFS_GEN_LANG), 2);
}

TEST_F(ConfigureThreadTest, UnreadableMACEndsTheThreadAfterItsFirstCycle) {
  CloseI2CBus();
  pthread_t thread;
  ASSERT_EQ(StartConfigure(thread), 1);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);  // ends by itself
  EXPECT_NE(LogPos("ERROR: P_Configure: ReadMAC error"), std::string::npos);
  EXPECT_TRUE(TestORBState(ORB_STATE_CONFIGURED));
  EXPECT_EQ(StopConfigure(), 0);
}

TEST_F(ConfigureThreadTest, BoardWithoutMACUsesTheMakersDefault) {
  const uint8_t zero[6] = {0, 0, 0, 0, 0, 0};
  ASSERT_EQ(sim::WriteFram(board(), kFramMACAddress, zero, sizeof zero), 0);
  tstConfigureState state;
  EXPECT_TRUE(ConfigureStartup(state));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(state.abyMAC), 6),
            std::string(reinterpret_cast<const char*>(DEFAULT_KARU_MAC), 6));
  EXPECT_NE(LogPos("ERROR: P_Configure: set KARU default MAC"), std::string::npos);
  EXPECT_NE(ReadFile("/etc/network/interfaces").find("hwaddress ether 02:4b:7e:ff:ff:ff"), std::string::npos);
}

TEST_F(ConfigureThreadTest, CycleLooksAtTheStickEveryFifthPass) {
  const std::string stick = Root() + "/host-stick";
  ASSERT_TRUE(sim::MakeDirs(stick));
  std::string error;
  ASSERT_EQ(sim::PlugUsbStick(board(), stick, &error), 0) << error;

  tstConfigureState state;
  ConfigureStep(state);
  EXPECT_TRUE(TestORBState(ORB_STATE_CONFIGURED));
  EXPECT_EQ(state.byStep, 1);
  const uint8_t kOrder[] = {3, 2, 1};
  for (int cycle = 1; cycle <= USB_CHECK_CYCLES; ++cycle) {
    for (uint8_t next : kOrder) {
      ConfigureStep(state);
      EXPECT_EQ(state.byStep, next);
    }
    // Refreshed in the first cycle, counted down afterwards.
    EXPECT_EQ(state.nNWInfoCount, NWINFO_CYCLES - (cycle - 1));
    EXPECT_EQ(state.byUSBState, cycle < USB_CHECK_CYCLES ? USB_STICK_NONE : USB_STICK_OFFERED) << cycle;
  }
  EXPECT_EQ(byDisplayCmd.load(), DISPLAY_CMD_USB_CONNECTED);
  EXPECT_EQ(state.nUSBCount, USB_CHECK_CYCLES);
}

}  // namespace
}  // namespace cfgtest
