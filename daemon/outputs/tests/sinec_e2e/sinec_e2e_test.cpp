// Two devices on one link (eth1 to eth1) send and watch SINEC H1 time
// frames on eth1: two masters each see the other's frames, raise alarm 27
// and stop sending; a slave receives its master's frames without alarm and
// raises alarm 28 once the master's cable is pulled. Both roots share one
// world at ten times the host's pace; the redundancy roles come from the
// simulated board's stand-in (board/role). Needs root for the namespaces.
#include <cstdint>
#include <memory>
#include <string>

#include "daemon/core/tests/daemon_process.h"
#include "daemon/core/tests/device_network.h"
#include "daemon/core/tests/device_under_test.h"
#include "sim/board/board_state.h"
#include "sim/board/phy.h"
#include "sim/board/sinec_driver.h"
#include "sim/receivers/receiver_settings.h"
#include "sim/world/world_binding.h"
#include "sim/world/world_state.h"

namespace e2e {
namespace {

constexpr int64_t kSec = 1000000000;
constexpr uint32_t kWorldSpeed = 10 * sim::kSpeedUnit;
constexpr uint32_t kTimeSet = 0x100;
constexpr int kAlarmForeign = 27;
constexpr int kAlarmNoMaster = 28;
// Host seconds: the first receiver telegram (within a device minute) and
// the start of the daemon, then some device minutes of SINEC.
constexpr int kLimitSeconds = 60;

// The role the stand-in gives the device.
bool SetRole(const DeviceUnderTest& device, const std::string& role) {
  return device.WriteFile("/board/role", role + "\n");
}
// SINEC mode 1 on eth1 and the role of the stand-in, before the start.
bool ConfigureSinec(const DeviceUnderTest& device, const std::string& role) {
  return device.SetSetting("sinec", "sinecmode", "1") && device.SetSetting("sinec", "sinecinterface", "2") &&
         SetRole(device, role);
}
sim::SinecState Driver(DeviceUnderTest& device) {
  return sim::ReadState<sim::SinecState>(device.board(), sim::SinecState::kFile);
}
std::string Logs(DeviceUnderTest& device) {
  const sim::SinecState driver = Driver(device);
  return "--- driver: mask " + std::to_string(driver.send_mask) + " sent " + std::to_string(driver.frames_sent) +
         " received " + std::to_string(driver.frames_received) + " on network " +
         std::to_string(driver.on_network) + "\n--- " + device.Root() + "\n" + device.Logs();
}

class SinecE2ETest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!DeviceNetwork::Available(&why)) GTEST_SKIP() << why;
    a_ = std::make_unique<DeviceUnderTest>();
    b_ = std::make_unique<DeviceUnderTest>();
    ASSERT_TRUE(a_->ok() && b_->ok());
    ASSERT_TRUE(b_->ShareWorldOf(*a_));
    ASSERT_TRUE(a_->network().Up(DeviceNetwork::Eth1::kPair));
    ASSERT_TRUE(b_->network().Up(DeviceNetwork::Eth1::kPair));
    ASSERT_TRUE(a_->network().PairWith(b_->network()));
    sim::WorldState world(sim::WorldPath(a_->Root()));
    ASSERT_TRUE(sim::SetWorldSpeed(world, kWorldSpeed));
    // Receivers switched on two minutes ago: the time is set at the next
    // minute's telegram.
    const int64_t now = world.TrueNow();
    for (DeviceUnderTest* device : {a_.get(), b_.get()}) {
      ASSERT_EQ(sim::SetReceiver(device->board(), 2, sim::DefaultReceiver(sim::ReceiverType::kDcf77, now - 120 * kSec)),
                0);
    }
  }
  std::string BothLogs() const { return "=== A\n" + Logs(*a_) + "=== B\n" + Logs(*b_); }

  std::unique_ptr<DeviceUnderTest> a_;
  std::unique_ptr<DeviceUnderTest> b_;
};

TEST_F(SinecE2ETest, TwoMastersSeeEachOtherAndStopSending) {
  ASSERT_TRUE(ConfigureSinec(*a_, "master") && ConfigureSinec(*b_, "master"));
  ASSERT_TRUE(a_->Start() && b_->Start());
  for (DeviceUnderTest* device : {a_.get(), b_.get()}) {
    EXPECT_TRUE(WaitUntil([&] { return Driver(*device).frames_sent > 0; }, kLimitSeconds)) << BothLogs();
    EXPECT_EQ(Driver(*device).on_network, 1u);
  }
  for (DeviceUnderTest* device : {a_.get(), b_.get()}) {
    EXPECT_TRUE(WaitUntil([&] { return device->AlarmSet(kAlarmForeign); }, kLimitSeconds)) << BothLogs();
    EXPECT_GE(Driver(*device).frames_received, 2u);
    // Stopped sending (the alarm is raised just before the driver is disabled).
    EXPECT_TRUE(WaitUntil([&] { return Driver(*device).send_mask == 0; }, kLimitSeconds)) << BothLogs();
  }
}

TEST_F(SinecE2ETest, SlaveFollowsItsMasterUntilTheCableIsPulled) {
  // A slave takes its time from its master's signal, which is not
  // simulated: B takes the first time from its receiver, then the role.
  ASSERT_TRUE(ConfigureSinec(*a_, "master") && ConfigureSinec(*b_, "none"));
  ASSERT_TRUE(a_->Start() && b_->Start());
  ASSERT_TRUE(WaitUntil([&] { return (b_->OrbState() & kTimeSet) != 0; }, kLimitSeconds)) << BothLogs();
  ASSERT_TRUE(SetRole(*b_, "slave"));
  ASSERT_TRUE(WaitUntil([&] { return Driver(*b_).frames_received >= 3; }, kLimitSeconds)) << BothLogs();
  const sim::SinecState master = Driver(*a_);
  const sim::SinecState slave = Driver(*b_);
  EXPECT_EQ(master.send_mask, 2);  // eth1 as master
  EXPECT_EQ(slave.send_mask, 2 << 2);  // eth1 as listening slave
  EXPECT_EQ(slave.frames_sent, 0u);
  EXPECT_EQ(master.frames_received, 0u);
  sim::SinecTime time;
  ASSERT_TRUE(sim::ParseSinecFrame(slave.last_received, sizeof slave.last_received, &time));
  EXPECT_EQ(time.offset, master.offset);
  EXPECT_EQ(time.state_word & 0x8, 0x8);
  EXPECT_FALSE(b_->AlarmSet(kAlarmNoMaster)) << BothLogs();
  EXPECT_FALSE(a_->AlarmSet(kAlarmForeign)) << BothLogs();

  // The master's cable pulled: its frames stop, and 20 device seconds later
  // the slave raises alarm 28.
  ASSERT_EQ(sim::SetPhyCable(a_->board(), 1, false), 0);
  EXPECT_TRUE(WaitUntil([&] { return b_->AlarmSet(kAlarmNoMaster); }, kLimitSeconds)) << BothLogs();
}

}  // namespace
}  // namespace e2e
