// Two devices of a redundant pair (mode 1): their "/dev/ttyS0" joined by a
// null-modem relay (orbsim serial join), their eth1 joined and each the
// other's "IPAddrORB2", and each one's optical-link DCF output wired to the
// other's DCF input 1. Both take their time from a receiver; one becomes
// master, the other slave, which then follows the master's DCF signal; once
// the master's daemon is stopped the slave takes over when both links are
// found lost. Both share one world at ten times the host's pace. Needs root
// for the namespaces.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "daemon/core/tests/daemon_process.h"
#include "daemon/core/tests/device_network.h"
#include "daemon/core/tests/device_under_test.h"
#include "sim/receivers/partner_input.h"
#include "sim/receivers/receiver_settings.h"
#include "shared_data/data_offsets.h"
#include "sim/serial/serial_state.h"
#include "sim/world/world_binding.h"
#include "sim/world/world_state.h"

namespace e2e {
namespace {

constexpr int64_t kSec = 1000000000;
constexpr uint32_t kWorldSpeed = 10 * sim::kSpeedUnit;
constexpr uint32_t kMaster = 0x10000;
constexpr uint32_t kSlave = 0x20000;
constexpr uint32_t kSerialLink = 0x40000;
constexpr const char* kPort = "/dev/ttyS0";
// Host seconds: the time from the receivers (a device minute or two), three
// cycles of 10 device seconds and one more; the take-over after up to 13
// cycles of silence.
constexpr int kRolesLimitSeconds = 90;
constexpr int kTakeOverLimitSeconds = 60;
constexpr int kRelaySeconds = 400;
// The slave's source follows its role within a few device seconds.
constexpr int kFollowLimitSeconds = 60;
constexpr uint8_t kSourcePartner = 9;
// The slave's clock against the world, after the master's signal took over:
// the receivers' marks scatter by 1 ms, and the cable adds 500 ns.
constexpr int64_t kFollowToleranceNs = 20000000;

bool PortOpen(DeviceUnderTest& device) {
  sim::SerialPortState state;
  return sim::ReadSerialState(device.board(), kPort, &state) && sim::SerialHolderAlive(state);
}

class StatePairE2ETest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!DeviceNetwork::Available(&why)) GTEST_SKIP() << why;
    a_ = std::make_unique<DeviceUnderTest>();
    b_ = std::make_unique<DeviceUnderTest>();
    ASSERT_TRUE(a_->ok() && b_->ok());
    std::string net;
    ASSERT_TRUE(a_->JoinAsPair(*b_, &net));
    ASSERT_TRUE(a_->SetSetting("redundant", "mode", "1") && a_->SetSetting("redundant", "ipaddrorb2", net + ".3"));
    ASSERT_TRUE(b_->SetSetting("redundant", "mode", "1") && b_->SetSetting("redundant", "ipaddrorb2", net + ".2"));
    sim::WorldState world(sim::WorldPath(a_->Root()));
    ASSERT_TRUE(sim::SetWorldSpeed(world, kWorldSpeed));
    const int64_t now = world.TrueNow();
    for (DeviceUnderTest* device : {a_.get(), b_.get()}) {
      ASSERT_EQ(sim::SetReceiver(device->board(), 2, sim::DefaultReceiver(sim::ReceiverType::kDcf77, now - 120 * kSec)),
                0);
      ASSERT_EQ(sim::SetReceiver(device->board(), 1, sim::DefaultReceiver(sim::ReceiverType::kPartner, now)), 0);
    }
    ASSERT_EQ(sim::SetPartnerRoot(a_->board(), b_->Root()), 0);
    ASSERT_EQ(sim::SetPartnerRoot(b_->board(), a_->Root()), 0);
  }
  void TearDown() override {
    if (relay_ > 0) {
      kill(relay_, SIGTERM);
      waitpid(relay_, nullptr, 0);
    }
  }
  // The null-modem cable, once both daemons hold their port.
  bool Join() {
    if (!WaitUntil([&] { return PortOpen(*a_) && PortOpen(*b_); }, kRolesLimitSeconds)) return false;
    relay_ = fork();
    if (relay_ == 0) {
      const std::string seconds = std::to_string(kRelaySeconds);
      execl(ORBSIM_PATH, ORBSIM_PATH, "--root", a_->Root().c_str(), "serial", "join", b_->Root().c_str(), "--seconds",
            seconds.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    return relay_ > 0;
  }
  std::string BothLogs() const { return "=== A\n" + a_->Logs() + "=== B\n" + b_->Logs(); }

  std::unique_ptr<DeviceUnderTest> a_;
  std::unique_ptr<DeviceUnderTest> b_;
  pid_t relay_ = -1;
};

TEST_F(StatePairE2ETest, OneMasterOneSlaveAndTheSlaveTakesOver) {
  ASSERT_TRUE(a_->Start() && b_->Start());
  ASSERT_TRUE(Join()) << BothLogs();
  DeviceUnderTest* master = nullptr;
  DeviceUnderTest* slave = nullptr;
  ASSERT_TRUE(WaitUntil(
      [&] {
        const uint32_t a = a_->OrbState();
        const uint32_t b = b_->OrbState();
        if ((a & kMaster) != 0 && (b & kSlave) != 0) master = a_.get(), slave = b_.get();
        if ((b & kMaster) != 0 && (a & kSlave) != 0) master = b_.get(), slave = a_.get();
        return master != nullptr;
      },
      kRolesLimitSeconds))
      << BothLogs();
  EXPECT_EQ(master->OrbState() & (kMaster | kSlave), kMaster);
  EXPECT_EQ(slave->OrbState() & (kMaster | kSlave), kSlave);
  EXPECT_NE(master->OrbState() & kSerialLink, 0u);
  EXPECT_NE(slave->OrbState() & kSerialLink, 0u);
  EXPECT_TRUE(master->LogHolds("P_State: Set MASTER 7")) << BothLogs();
  EXPECT_TRUE(slave->LogHolds("P_State: Set SLAVE 3")) << BothLogs();
  EXPECT_FALSE(slave->LogHolds("P_State: Set MASTER")) << BothLogs();
  // The slave takes the master's DCF signal as its source (the seconds on
  // its input 1 counted). The minutes' telegrams are not waited for: at ten
  // times the host's pace a loaded host makes the DCF output miss a pulse
  // now and then (its 70 ms window is 7 ms of host time), and a minute with
  // a missing pulse gives no telegram (the partner input's unit tests show
  // the telegrams).
  EXPECT_TRUE(WaitUntil([&] { return slave->AreaByte(OFS_TINFO_SOURCETYPE) == kSourcePartner; },
                        kFollowLimitSeconds))
      << BothLogs();
  EXPECT_GT(slave->AreaLong(OFS_TINFO_LINK_SECCNT), 0);
  EXPECT_LT(std::llabs(slave->ClockOffset()), kFollowToleranceNs);

  // The master goes: its telegrams stop on both links.
  master->Stop();
  EXPECT_TRUE(WaitUntil([&] { return (slave->OrbState() & kMaster) != 0; }, kTakeOverLimitSeconds)) << BothLogs();
  EXPECT_EQ(slave->OrbState() & kSlave, 0u);
  // Both links lost: the LAN too, since the partner's telegrams name its
  // eth0 address, which this pair cannot reach (they share only eth1).
  EXPECT_TRUE(slave->LogHolds("P_State: Set MASTER 8")) << BothLogs();
  EXPECT_TRUE(slave->AlarmSet(30) && slave->AlarmSet(31)) << BothLogs();
}

}  // namespace
}  // namespace e2e
