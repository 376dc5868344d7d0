// The device in a network of its own: the daemon reads its real eth0 and
// eth1 in the device's namespace, a new network configuration changes the
// namespace and nothing of the host, and two devices talk over eth1.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "daemon/core/tests/device_network.h"
#include "install/install_data.h"
#include "shared_data/data_offsets.h"

namespace e2e {
namespace {

// The MAC of a fresh root (orbsim init's default); the daemon writes it for eth1.
constexpr const char* kFreshRootMAC = "02:4b:7e:00:00:01";

std::string AreaText(CConfigData* area, int32_t offset) {
  char text[65] = "";
  area->GetConfigString(offset, text, 64);
  return text;
}

// The host's addresses as "interface family address" lines (flags such as
// "tentative" left out, they change by themselves).
std::string HostAddresses() {
  std::string text;
  RunOnHost("ip -o addr show | awk '{print $2, $3, $4}' | sort", &text);
  return text;
}

bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(DaemonNetTest, DaemonReadsTheInterfacesOfItsOwnNetwork) {
  ASSERT_TRUE(StartDaemon());
  ASSERT_TRUE(WaitSupervising()) << daemon().Output() << daemon().Errors();
  CConfigData* area = Area();
  ASSERT_NE(area, nullptr);
  // GetNetworkData of eth0 and eth1 as the configuration thread publishes it.
  ASSERT_TRUE(WaitUntil([&] { return AreaText(area, OFS_NWINFO0_IP) == network().DeviceAddress(0); }))
      << AreaText(area, OFS_NWINFO0_IP);
  EXPECT_EQ(AreaText(area, OFS_NWINFO0_MASK), "255.255.255.0");
  EXPECT_EQ(AreaText(area, OFS_NWINFO0_GW), network().HostAddress(0));
  EXPECT_EQ(AreaText(area, OFS_NWINFO1_IP), network().DeviceAddress(1));
  EXPECT_EQ(AreaText(area, OFS_NWINFO1_GW), "no info");  // eth1 has no gateway

  std::string link;
  ASSERT_EQ(network().Exec("ip -o link show eth1", &link), 0) << link;
  EXPECT_TRUE(Holds(link, std::string("link/ether ") + kFreshRootMAC)) << link;

  // The host reaches the device, but its address is none of the host's.
  std::string ping;
  EXPECT_EQ(RunOnHost("ping -c 1 -W 5 " + network().DeviceAddress(0), &ping), 0) << ping;
  EXPECT_FALSE(Holds(HostAddresses(), " " + network().DeviceAddress(0) + "/")) << HostAddresses();

  daemon().Signal(SIGTERM);
  EXPECT_EQ(daemon().WaitExit(), 0) << daemon().Output();
}

TEST_F(DaemonNetTest, NewAddressOfEth0ChangesOnlyTheDevicesNetwork) {
  const std::string host_before = HostAddresses();
  ASSERT_TRUE(StartDaemon());
  ASSERT_TRUE(WaitSupervising()) << daemon().Output() << daemon().Errors();
  CConfigData* area = Area();
  ASSERT_NE(area, nullptr);

  const std::string address = "198.18." + std::to_string(network().Number()) + ".7";
  area->SetConfigString(OFS_NW0_IP_V4, address.c_str(), 64);
  area->SetConfigByte(OFS_NW0_CHANGED, 1);
  std::string eth0;
  ASSERT_TRUE(WaitUntil([&] {
    network().Exec("ip -o -4 addr show dev eth0", &eth0);
    return Holds(eth0, " " + address + "/24 ");
  })) << eth0 << daemon().Output();
  EXPECT_FALSE(Holds(eth0, " " + network().DeviceAddress(0) + "/")) << eth0;
  std::string route;
  network().Exec("ip route show default", &route);
  EXPECT_TRUE(Holds(route, "default via " + network().HostAddress(0) + " dev eth0")) << route;
  std::string ping;
  EXPECT_EQ(RunOnHost("ping -c 1 -W 5 " + address, &ping), 0) << ping;
  EXPECT_EQ(HostAddresses(), host_before);
  EXPECT_TRUE(DeviceFileHolds("/etc/network/interfaces", "address " + address + "\n"));

  daemon().Signal(SIGTERM);
  EXPECT_EQ(daemon().WaitExit(), 0) << daemon().Output();
}

// A pulled cable takes the carrier of the device's eth0 (the host end of the
// pair goes down) besides the PHY's link; plugged in, it comes back.
TEST_F(DaemonNetTest, PulledCableTakesTheCarrier) {
  const std::string orbsim = ShellQuoted(ORBSIM_PATH) + " --root " + ShellQuoted(Root()) + " link eth0 ";
  std::string output;
  ASSERT_EQ(RunOnHost(orbsim + "down", &output), 0) << output;
  EXPECT_TRUE(Holds(output, "eth0: down")) << output;
  std::string link;
  network().Exec("ip -o link show eth0", &link);
  EXPECT_TRUE(Holds(link, "NO-CARRIER")) << link;
  EXPECT_NE(RunOnHost("ping -c 1 -W 1 " + network().DeviceAddress(0), &output), 0) << output;

  ASSERT_EQ(RunOnHost(orbsim + "up", &output), 0) << output;
  network().Exec("ip -o link show eth0", &link);
  EXPECT_FALSE(Holds(link, "NO-CARRIER")) << link;
  EXPECT_EQ(RunOnHost("ping -c 1 -W 5 " + network().DeviceAddress(0), &output), 0) << output;
}

// Two device roots without daemons, their eth1 joined by one veth pair.
class DevicePairTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!DeviceNetwork::Available(&why)) GTEST_SKIP() << why;
    for (std::string* root : {&root_a_, &root_b_}) {
      char pattern[] = "/tmp/orb7710-pair-XXXXXX";
      ASSERT_NE(::mkdtemp(pattern), nullptr);
      *root = pattern;
      ASSERT_EQ(RunOnHost(ShellQuoted(ORBSIM_PATH) + " init " + ShellQuoted(*root) + "/dev"), 0);
      *root += "/dev";
    }
  }
  void TearDown() override {
    a_.reset();
    b_.reset();
    for (const std::string& root : {root_a_, root_b_}) {
      if (!root.empty()) RunOnHost("rm -rf " + ShellQuoted(root.substr(0, root.rfind('/'))));
    }
  }

  std::string root_a_, root_b_;
  std::unique_ptr<DeviceNetwork> a_, b_;
};

TEST_F(DevicePairTest, PairedDevicesReachEachOtherAndLeaveNothingBehind) {
  a_ = std::make_unique<DeviceNetwork>(root_a_);
  b_ = std::make_unique<DeviceNetwork>(root_b_);
  ASSERT_TRUE(a_->Up(DeviceNetwork::Eth1::kPair));
  ASSERT_TRUE(b_->Up(DeviceNetwork::Eth1::kPair));
  ASSERT_TRUE(a_->PairWith(*b_));
  const std::string net = "198.19." + std::to_string(a_->Number());
  ASSERT_TRUE(a_->ConfigureStatic(1, net + ".2"));
  ASSERT_TRUE(b_->ConfigureStatic(1, net + ".3"));
  ASSERT_TRUE(a_->Boot());
  ASSERT_TRUE(b_->Boot());

  std::string ping;
  EXPECT_EQ(b_->Exec("ping -c 1 -W 5 " + net + ".2", &ping), 0) << ping;
  EXPECT_EQ(a_->Exec("ping -c 1 -W 5 " + net + ".3", &ping), 0) << ping;
  // The pair is between the two namespaces only: the host has no route there.
  EXPECT_NE(RunOnHost("ping -c 1 -W 1 " + net + ".2", &ping), 0) << ping;
  // eth0 keeps the fresh root's DHCP, which is not simulated.
  std::string events;
  RunOnHost("cat " + ShellQuoted(root_a_ + "/board/events.log"), &events);
  EXPECT_TRUE(Holds(events, "dhcp not simulated: eth0 has no IPv4 address")) << events;

  const pid_t holders[] = {a_->Holder(), b_->Holder()};
  const std::string ends[] = {"orb" + std::to_string(a_->Number()) + "0",
                              "orb" + std::to_string(b_->Number()) + "0"};
  a_->Down();
  b_->Down();
  for (const std::string& end : ends) {
    EXPECT_NE(RunOnHost("ip link show " + end), 0) << end << " is left on the host";
  }
  for (pid_t holder : holders) {
    EXPECT_TRUE(WaitUntil([&] { return ::kill(holder, 0) != 0; }, 10)) << "holder " << holder;
  }
}

}  // namespace
}  // namespace e2e
