// The thread of a serial line in real time: started, it sets its line up and
// sends; stopped, it ends and closes its port.
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>

#include <cstring>
#include <functional>
#include <string>

#include "daemon/config/config_file.h"
#include "daemon/core/alarms.h"
#include "daemon/core/daemon_state.h"
#include "daemon/core/feature_set.h"
#include "daemon/core/threads.h"
#include "daemon/hw/hw_gpio.h"
#include "daemon/outputs/serial_line.h"
#include "install/install_data.h"
#include "sim/root/file_util.h"
#include "sim/serial/serial_ports.h"
#include "sim/serial/serial_state.h"
#include "sim/testing/sim_root.h"
#include "src/orb_util/season_table.h"

namespace {

// Runs a real serial thread on the simulated board and waits in host time rather than stepping a
// machine.
class SerialThreadTest : public sim::SimRootTest {
 protected:
  void SetUp() override {
    sim::SimRootTest::SetUp();
    ASSERT_EQ(install::InstallDeviceData(Root()), 0);
    ASSERT_EQ(InitSeason("/etc/krsn.tbl", "/etc/usersn.tbl"), 1);
    for (uint8_t pin : {kGpioSerial2Tx, kGpioSerial2Rx}) ASSERT_EQ(InitGPIOPin(pin, 1, 0), 0);
    lProdORBFeatureSet = PROD_FEATURE_BASE | PROD_FEATURE_ORB;
  }
  // Releases the ports and zeroes the shared daemon words and alarms, so the next test begins as
  // at start.
  void TearDown() override {
    sim::ReleaseSerialPorts(board());
    CloseConfigFile();
    lORBState.store(0);
    lConfigChanged.store(0);
    ClearAllAlarms(stAlarm);
    lProdORBFeatureSet = 0;
    sim::SimRootTest::TearDown();
  }
  // Waits (on the host, bounded) until the condition holds.
  static bool WaitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 500; ++i) {
      if (done()) return true;
      ::poll(nullptr, 0, 20);
    }
    return done();
  }
  sim::SerialPortState Published() {
    sim::SerialPortState state;
    sim::ReadSerialState(board(), "/dev/ttyAPP1", &state);
    return state;
  }
};

TEST_F(SerialThreadTest, LineTwoStartsSendsAndStops) {
  ASSERT_TRUE(sim::MakeDirs(HostPath("/var/local/orb")));
  WriteFile("/var/local/orb/sec.tel", "!TEL\n!TS!\"%d2\\n\"\n!TV!SEK\n!TI!s\n!EE\n");
  WriteFile(ORB_CONFIG_FILE,
            "[SERIAL2_LINE]\nSerialMode=1\nSerialSeason=0\nComMode=3\nUART_Mode=22\nTeleFile=sec.tel\n");
  ASSERT_EQ(OpenConfigFile(), 0);
  SetORBState(ORB_STATE_CONFIGURED | ORB_STATE_TIME_SET);

  uint8_t line = 2;
  pthread_t thread;
  // The watchdog word starts at 100. The thread resets it while running, as the later check for 0
  // shows.
  nP_SerialChannel2_WD.store(100);
  ASSERT_EQ(StartSerialChannelx(thread, &line), 1);
  // "%d2\n" goes out as two digits and CR LF. So eight bytes are two telegrams.
  EXPECT_TRUE(WaitFor([&] { return Published().sent >= 8; })) << Published().sent;
  EXPECT_EQ(Published().speed, 19200u);
  EXPECT_EQ(Published().bits, 8);
  EXPECT_TRUE(Published().receiver);  // communication mode 3
  EXPECT_EQ(nP_SerialChannel2_WD.load(), 0);
  // The first stop finds the thread running and returns 1. After the join a second stop returns 0,
  // as nothing runs.
  EXPECT_EQ(StopSerialChannelx(2), 1);
  EXPECT_EQ(pthread_join(thread, nullptr), 0);
  EXPECT_EQ(StopSerialChannelx(2), 0);
  // Line 1 was never started: its port is untouched.
  sim::SerialPortState line1;
  EXPECT_FALSE(sim::ReadSerialState(board(), "/dev/ttyAPP3", &line1));
}

}  // namespace
