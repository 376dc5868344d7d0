// The actual interface state: the table parsers, GetNetworkData on the
// host's loopback interface (the simulated eth0 by default), the address
// helpers, and the network services.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/io.h"
#include "sim/root/file_util.h"
#include "sim/testing/sim_root.h"
#include "src/orb_util/network_services.h"
#include "src/orb_util/network_status.h"
#include "src/orb_util/network_tables.h"
#include "src/orb_util/tests/network_test_util.h"

namespace {

// Each row gives a /proc/net/route line, the interface asked for and the expected gateway. The
// gateway field is in host byte order: 010200C0 read little-endian is 192.0.2.1. A nonzero
// destination, the header line and an empty line are not default routes.
TEST(NetworkTablesTest, DefaultRouteOfTheInterface) {
  const struct {
    const char* line;
    const char* interface_name;
    const char* gateway;  // nullptr: not the default route of the interface
  } cases[] = {
      {"eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0", "eth0", "192.0.2.1"},
      {"eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0", "eth1", nullptr},
      {"eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0", "eth0", nullptr},
      {"Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask", "eth0", nullptr},
      {"", "eth0", nullptr},
  };
  for (const auto& c : cases) {
    // The preset text shows that the buffer is written only when the parser returns true.
    char gateway[20] = "unchanged";
    EXPECT_EQ(ParseDefaultRoute(c.line, c.interface_name, gateway, sizeof gateway), c.gateway != nullptr)
        << c.line;
    EXPECT_STREQ(gateway, c.gateway != nullptr ? c.gateway : "unchanged") << c.line;
  }
}

// Rows are /proc/net/ipv6_route lines: destination, its prefix length, source, source prefix, next
// hop, metric, reference count, use, flags and interface. A default route with an all-zero next
// hop still matches and yields "::". The reject route, the eth1 route, the fd00::/64 destination
// and a malformed line do not match.
TEST(NetworkTablesTest, DefaultIPv6RouteOfTheInterface) {
  const std::string zero(32, '0');
  const std::string hop = "fd000000000000000000000000000001";
  const struct {
    std::string line;
    const char* gateway;
  } cases[] = {
      {zero + " 00 " + zero + " 00 " + hop + " 00000400 00000002 00000000 00000003     eth0", "fd00::1"},
      {zero + " 00 " + zero + " 00 " + zero + " 00000400 00000002 00000000 00000003     eth0", "::"},
      // a reject route, another interface, another destination
      {zero + " 00 " + zero + " 00 " + zero + " ffffffff 00000001 00000000 00200200       eth0", nullptr},
      {zero + " 00 " + zero + " 00 " + hop + " 00000400 00000002 00000000 00000003     eth1", nullptr},
      {"fd000000000000000000000000000000 40 " + zero + " 00 " + zero +
           " 00000100 00000001 00000000 00000001     eth0",
       nullptr},
      {"garbage", nullptr},
  };
  for (const auto& c : cases) {
    char gateway[64] = "unchanged";
    EXPECT_EQ(ParseDefaultIPv6Route(c.line.c_str(), "eth0", gateway, sizeof gateway), c.gateway != nullptr)
        << c.line;
    EXPECT_STREQ(gateway, c.gateway != nullptr ? c.gateway : "unchanged") << c.line;
  }
}

// Lines are fed in order into the same two buffers. A later nameserver overwrites an earlier one,
// so the last one, fd00::53, wins. Comment lines and "nameservers" are ignored. The domain is the
// first word after "search", and a bare "search" does not clear it.
TEST(NetworkTablesTest, ResolverLines) {
  char dns[64] = "no info";
  char domain[64] = "no info";
  for (const char* line : {"# comment\n", "search example.com other.com\n", "nameserver 10.0.0.53\n",
                           "nameserver\tfd00::53\n", "nameservers 1.1.1.1\n", "search\n"}) {
    ParseResolvLine(line, dns, domain, sizeof dns);
  }
  EXPECT_STREQ(dns, "fd00::53");
  EXPECT_STREQ(domain, "example.com");
}

// Runs with the interface variables of the environment set for the test.
class NetworkStatusTest : public sim::SimRootTest {
 protected:
  // Saves and unsets ORB_ETH0 and ORB_ETH1 so every test starts from the default interface
  // mapping. TearDown restores them, using had to tell an unset variable from an empty one.
  void SetUp() override {
    sim::SimRootTest::SetUp();
    for (Saved& saved : saved_) {
      const char* value = std::getenv(saved.name);
      saved.had = value != nullptr;
      saved.value = value != nullptr ? value : "";
      ::unsetenv(saved.name);
    }
  }
  void TearDown() override {
    for (const Saved& saved : saved_) {
      if (saved.had) {
        ::setenv(saved.name, saved.value.c_str(), 1);
      } else {
        ::unsetenv(saved.name);
      }
    }
    sim::SimRootTest::TearDown();
  }

  // GetNetworkData needs the host's IPv6 route table.
  static bool HostHasIPv6() { return sim::Exists("/proc/net/ipv6_route"); }

 private:
  struct Saved {
    const char* name;
    bool had;
    std::string value;
  };
  Saved saved_[2] = {{"ORB_ETH0", false, ""}, {"ORB_ETH1", false, ""}};
};

// By default eth0 and eth1 map to the host's lo and other names pass through unchanged. An
// environment variable overrides the mapping, but a value that is not an interface name, such as
// "../x y", falls back to lo.
TEST_F(NetworkStatusTest, InterfaceNamesMapToHostInterfaces) {
  EXPECT_EQ(plat::HostInterfaceName("eth0"), "lo");
  EXPECT_EQ(plat::HostInterfaceName("eth1"), "lo");
  EXPECT_EQ(plat::HostInterfaceName("eth2"), "eth2");
  ::setenv("ORB_ETH1", "veth7", 1);
  EXPECT_EQ(plat::HostInterfaceName("eth1"), "veth7");
  ::setenv("ORB_ETH0", "../x y", 1);  // no interface name
  EXPECT_EQ(plat::HostInterfaceName("eth0"), "lo");
}

// MapPath leaves /proc/net/route on the host and moves other paths under the simulated root. Host
// tables open for reading, while opening one for writing fails with EROFS.
TEST_F(NetworkStatusTest, HostRouteTablesAreReadOnly) {
  EXPECT_EQ(plat::MapPath("/proc/net/route"), "/proc/net/route");
  EXPECT_EQ(plat::MapPath("/proc/sys/net/ipv6/conf/eth0/disable_ipv6"),
            HostPath("/proc/sys/net/ipv6/conf/eth0/disable_ipv6"));
  errno = 0;
  EXPECT_EQ(plat::Open("/proc/net/route", O_WRONLY), -1);
  EXPECT_EQ(errno, EROFS);
  const int fd = plat::Open("/proc/net/route", O_RDONLY);
  EXPECT_GE(fd, 0);
  if (fd >= 0) plat::Close(fd);
}

// The loopback interface stands in for eth0. The expectations show that the last nameserver line
// is taken, an all-zero MAC and the "::1" address are reported as "no info", and no IPv6 default
// route gives "no gw".
TEST_F(NetworkStatusTest, LoopbackStandsForEth0) {
  if (!HostHasIPv6()) GTEST_SKIP() << "the host has no IPv6 route table";
  WriteFile("/etc/resolv.conf", "search example.com\nnameserver 10.0.0.53\nnameserver 10.0.0.54\n");
  WriteFile("/proc/sys/kernel/hostname", "orbtest\n");
  tstNetworkData data;
  ASSERT_EQ(GetNetworkData("eth0", &data), 0);
  EXPECT_STREQ(data.szIP, "127.0.0.1");
  EXPECT_STREQ(data.szMask, "255.0.0.0");
  EXPECT_STREQ(data.szBroadcast, "no info");  // loopback cannot broadcast
  EXPECT_STREQ(data.szMAC, "no info");        // all zero
  EXPECT_STREQ(data.szDNS, "10.0.0.54");      // the last entry
  EXPECT_STREQ(data.szDomain, "example.com");
  EXPECT_STREQ(data.szHostname, "orbtest");
  EXPECT_STREQ(data.szIPv6Local, "no info");  // "::1" is skipped
  EXPECT_STREQ(data.aszIPv6[0], "no info");
  EXPECT_STREQ(data.szIPv6GW, "no gw");
}

// A missing resolv.conf makes GetNetworkData return -1 and log the path. The IP read before the
// failure is still filled in, while DNS and domain keep "no info".
TEST_F(NetworkStatusTest, MissingResolverFileKeepsWhatWasRead) {
  if (!HostHasIPv6()) GTEST_SKIP() << "the host has no IPv6 route table";
  ASSERT_TRUE(sim::RemoveTree(HostPath("/etc/resolv.conf")));
  tstNetworkData data;
  testing::internal::CaptureStderr();
  EXPECT_EQ(GetNetworkData("eth0", &data), -1);
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("GetNetworkData: /etc/resolv.conf: "), std::string::npos) << errors;
  EXPECT_STREQ(data.szIP, "127.0.0.1");
  EXPECT_STREQ(data.szDNS, "no info");
  EXPECT_STREQ(data.szDomain, "no info");
}

// An interface unknown to the host is not an error: the call returns 0 and reports "no info" and
// "no gw".
TEST_F(NetworkStatusTest, UnknownHostInterfaceHasNoInfo) {
  if (!HostHasIPv6()) GTEST_SKIP() << "the host has no IPv6 route table";
  ::setenv("ORB_ETH1", "nosuchif9", 1);
  tstNetworkData data;
  ASSERT_EQ(GetNetworkData("eth1", &data), 0);
  EXPECT_STREQ(data.szIP, "no info");
  EXPECT_STREQ(data.szMask, "no info");
  EXPECT_STREQ(data.szGW, "no info");
  EXPECT_STREQ(data.szIPv6GW, "no gw");
}

// GetIPasNbr yields the address in network byte order. For an unknown interface, both helpers
// return 0 and leave the caller's values untouched, as the preset 42 and 1..6 show. GetMACAddr
// also writes nothing for an all-zero MAC.
TEST_F(NetworkStatusTest, AddressHelpers) {
  uint32_t address = 0;
  EXPECT_EQ(GetIPasNbr("eth0", &address), 0);
  EXPECT_EQ(address, htonl(0x7F000001));

  uint8_t mac[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(GetMACasNbr("eth0", mac), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(mac), 6), std::string(6, '\0'));  // loopback

  char text[MAC_ADDR_TEXT_LEN] = "unchanged";
  EXPECT_EQ(GetMACAddr("eth0", text), 0);
  EXPECT_STREQ(text, "unchanged");  // an all-zero address is not written

  ::setenv("ORB_ETH1", "nosuchif9", 1);
  address = 42;
  uint8_t kept[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(GetIPasNbr("eth1", &address), 0);
  EXPECT_EQ(GetMACasNbr("eth1", kept), 0);
  EXPECT_EQ(address, 42u);
  EXPECT_EQ(kept[0], 1);
  EXPECT_EQ(kept[5], 6);
}

// Commands are expected in the fixed order sshd, ftpd, telnetd whatever the flags. An enabled FTP
// service is restarted while the other services are started, and disabled ones are stopped.
TEST_F(NetworkStatusTest, NetworkServicesFollowTheirFlags) {
  const struct {
    tstNWServices services;  // Telnet, SSH, FTP
    const char* commands[3];
  } cases[] = {
      {{1, 1, 1}, {"/etc/init.d/sshd start", "/etc/init.d/ftpd restart", "/etc/init.d/telnetd start"}},
      {{0, 0, 0}, {"/etc/init.d/sshd stop", "/etc/init.d/ftpd stop", "/etc/init.d/telnetd stop"}},
      {{1, 0, 0}, {"/etc/init.d/sshd stop", "/etc/init.d/ftpd stop", "/etc/init.d/telnetd start"}},
      {{0, 1, 1}, {"/etc/init.d/sshd start", "/etc/init.d/ftpd restart", "/etc/init.d/telnetd stop"}},
  };
  for (const auto& c : cases) {
    // The journal is emptied before each case, so it holds only that case's commands.
    ASSERT_TRUE(sim::WriteWholeFile(board().StatePath(sim::kJournal), ""));
    ResetNetworkServices(&c.services);
    std::string expected;
    for (const char* command : c.commands) expected += std::string("] ") + command + "\n";
    // The journal holds exactly the three commands in their order.
    const std::string journal = nwtest::Journal(board());
    std::string got;
    size_t start = 0;
    // Keeps each journal line from its "] " onward, dropping the prefix before it. A last line
    // without a newline is still taken, because end is npos and start jumps to the end.
    while (start < journal.size()) {
      const size_t end = journal.find('\n', start);
      const std::string line = journal.substr(start, end - start);
      got += line.substr(line.find("] ")) + "\n";
      start = end == std::string::npos ? journal.size() : end + 1;
    }
    EXPECT_EQ(got, expected);
  }
}

}  // namespace
