// The network commands of the simulated board outside the device's own
// network namespace (journal only, whatever the environment claims) and the
// reading of "/etc/network/interfaces". Inside a namespace they are tested
// end to end with the daemon (daemon/core/tests/device_network_e2e_test.cpp).
#include <ifaddrs.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "platform/commands.h"
#include "sim/board/device_network.h"
#include "sim/root/file_util.h"
#include "sim/shell/interfaces_file.h"
#include "sim/testing/device_netns.h"
#include "sim/testing/sim_root.h"

namespace sim {
namespace {

// Every address of the process's network, as "name address-family".
std::string AddressList() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return "?";
  std::string text;
  for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    text += std::string(entry->ifa_name) + " " +
            std::to_string(entry->ifa_addr != nullptr ? entry->ifa_addr->sa_family : -1) + "\n";
  }
  ::freeifaddrs(list);
  return text;
}

std::string OwnNamespace() { return NetNamespaceOf("self"); }

class NetworkCommandsTest : public SimRootTest {
 protected:
  void SetUp() override {
    SimRootTest::SetUp();
    const char* net = std::getenv("ORB_NET");
    had_net_ = net != nullptr;
    if (had_net_) saved_net_ = net;
    WriteFile("/etc/network/interfaces",
              "auto lo eth0\n"
              "iface lo inet loopback\n"
              "iface eth0 inet static\n"
              "                address 198.18.99.2\n"
              "                netmask 255.255.255.0\n"
              "up route add default gw 198.18.99.1 metric 0\n"
              "up sysctl -w net.ipv4.conf.all.accept_redirects=1 > /dev/null || true\n");
  }
  void TearDown() override {
    if (had_net_) {
      ::setenv("ORB_NET", saved_net_.c_str(), 1);
    } else {
      ::unsetenv("ORB_NET");
    }
    SimRootTest::TearDown();
  }

  void RecordNamespaces(const std::string& device, const std::string& host) {
    ASSERT_TRUE(RecordNetworkNamespaces(Root(), device, host));
  }

  std::string Journal() {
    std::string text;
    ReadWholeFile(board().StatePath(kJournal), &text);
    return text;
  }

 private:
  bool had_net_ = false;
  std::string saved_net_;
};

// The guard of every real change: the environment alone, or a namespace
// recorded for the root that is the one the device was made from, is not
// the device's network.
TEST_F(NetworkCommandsTest, OnlyTheRecordedDeviceNamespaceCounts) {
  const std::string own = OwnNamespace();
  ASSERT_FALSE(own.empty());
  ::unsetenv("ORB_NET");
  RecordNamespaces(own, "net:[1]");
  EXPECT_FALSE(InDeviceNetwork(board())) << "without ORB_NET=ns";

  ::setenv("ORB_NET", "ns", 1);
  EXPECT_TRUE(InDeviceNetwork(board())) << "this process's namespace recorded as the device's";
  RecordNamespaces(own, own);
  EXPECT_FALSE(InDeviceNetwork(board())) << "the device's namespace is the one it was made from";
  RecordNamespaces("net:[1]", "net:[2]");
  EXPECT_FALSE(InDeviceNetwork(board())) << "another namespace recorded";
  ASSERT_TRUE(RemoveTree(Root() + "/" + kNetStateDir));
  EXPECT_FALSE(InDeviceNetwork(board())) << "no namespace recorded";
}

// Outside the device's namespace (here: ORB_NET=ns, but the namespace
// recorded is the one the device was made from) every network command is
// journaled and changes nothing of the process's network.
TEST_F(NetworkCommandsTest, OutsideTheDeviceNamespaceCommandsAreOnlyJournaled) {
  ::setenv("ORB_NET", "ns", 1);
  RecordNamespaces(OwnNamespace(), OwnNamespace());
  const std::string before = AddressList();
  const char* const kCommands[] = {
      "/etc/init.d/networking restart", "ifdown -af", "ifup -a", "ifup eth0",
      "ip addr add 198.18.99.9/32 dev lo", "route add default gw 198.18.99.1 metric 0",
      "sysctl -w net.ipv4.conf.all.accept_redirects=1", "dhcp6c -c /etc/dhcpv6.conf eth0"};
  for (const char* command : kCommands) EXPECT_EQ(plat::System(command), 0) << command;
  EXPECT_EQ(AddressList(), before);
  const std::string journal = Journal();
  for (const char* command : kCommands) {
    EXPECT_NE(journal.find(std::string("] ") + command + "\n"), std::string::npos) << command;
  }
  // The interfaces file was not applied: its "up" lines never ran.
  EXPECT_EQ(journal.find("] route add default gw 198.18.99.1 metric 0\n"),
            journal.rfind("] route add default gw 198.18.99.1 metric 0\n"));
}

TEST(InterfacesFileTest, StanzasOptionsAndUpLinesOfTheDaemonsFile) {
  const InterfacesFile file = ParseInterfacesFile(
      "# The loopback interface\n"
      "auto lo\n"
      "iface lo inet loopback\n"
      "\n"
      "auto eth0\n"
      "iface eth0 inet dhcp\n"
      "                hostname orb7710\n"
      "up sysctl -w net.ipv6.conf.eth0.autoconf=1 > /dev/null || true\n"
      "auto eth1\n"
      "iface eth1 inet static\n"
      "           hwaddress ether 02:4b:7e:00:00:01\n"
      "                address 198.19.4.2\n"
      "                netmask 255.255.255.0\n"
      "up route add default gw 0.0.0.0 metric 10\n"
      "iface eth1 inet6 static\n"
      "                 address 2001:db8::2\n"
      "                 netmask 64\n"
      "\n"
      "up sysctl -w net.ipv4.conf.lo.accept_redirects=0 > /dev/null || true\n");
  ASSERT_EQ(file.autos, (std::vector<std::string>{"lo", "eth0", "eth1"}));
  ASSERT_EQ(file.stanzas.size(), 4u);
  EXPECT_EQ(file.stanzas[0].method, "loopback");
  const InterfaceStanza& eth0 = file.stanzas[1];
  EXPECT_EQ(eth0.name + " " + eth0.family + " " + eth0.method, "eth0 inet dhcp");
  EXPECT_EQ(eth0.options.at("hostname"), "orb7710");
  ASSERT_EQ(eth0.up.size(), 1u);
  EXPECT_EQ(eth0.up[0], "sysctl -w net.ipv6.conf.eth0.autoconf=1 > /dev/null || true");
  const InterfaceStanza& eth1 = file.stanzas[2];
  EXPECT_EQ(eth1.options.at("hwaddress"), "ether 02:4b:7e:00:00:01");
  EXPECT_EQ(eth1.options.at("address"), "198.19.4.2");
  EXPECT_EQ(eth1.up, (std::vector<std::string>{"route add default gw 0.0.0.0 metric 10"}));
  // The last lines of the file belong to the last stanza.
  const InterfaceStanza& eth1_v6 = file.stanzas[3];
  EXPECT_EQ(eth1_v6.family, "inet6");
  EXPECT_EQ(eth1_v6.options.at("netmask"), "64");
  EXPECT_EQ(eth1_v6.up, (std::vector<std::string>{
                            "sysctl -w net.ipv4.conf.lo.accept_redirects=0 > /dev/null || true"}));
}

TEST(InterfacesFileTest, PrefixOfMask) {
  const struct {
    const char* mask;
    int prefix;
  } kCases[] = {{"255.255.255.0", 24}, {"255.255.255.255", 32}, {"0.0.0.0", 0},
                {"255.255.240.0", 20}, {"255.0.255.0", -1},     {"64", 64},
                {"128", 128},          {"129", -1},             {"", -1},
                {"255.255.255", -1},   {"abc", -1}};
  for (const auto& test : kCases) EXPECT_EQ(PrefixOfMask(test.mask), test.prefix) << test.mask;
}

}  // namespace
}  // namespace sim
