// The network files from the settings, and ResetNetwork on a device root.
#include <dirent.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "sim/root/file_util.h"
#include "sim/testing/sim_root.h"
#include "src/orb_util/network_files.h"
#include "src/orb_util/network_text.h"
#include "src/orb_util/network_values.h"
#include "src/orb_util/tests/network_test_util.h"

namespace {

using nwtest::kMac;
using nwtest::Set;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// SimRootTest maps device paths onto a host directory through HostPath.
class NetworkTextTest : public sim::SimRootTest {
 protected:
  // An empty string stands for the log while no line has been written yet, so a test expecting no
  // errors does not read a missing file.
  std::string Log() { return sim::Exists(HostPath("/var/log/orb.log")) ? ReadFile("/var/log/orb.log") : ""; }
};

TEST_F(NetworkTextTest, InterfacesFileOfStaticAndDhcpInterfaces) {
  const tstNWConfig config = nwtest::StaticConfig();
  // The whole file is compared byte for byte, so the differing indents (16 spaces under inet, 17
  // under inet6, 11 before hwaddress) are part of what is tested. eth0 here is static on both
  // families with autoconf and accept_ra 1, and takes default-route metric 0. eth1 is DHCP with
  // the MAC from kMac, autoconf 0. The file ends with accept_redirects=0 for all, default, eth0,
  // eth1 and lo.
  const std::string expected =
      "# The loopback interface\n"
      "auto lo\n"
      "iface lo inet loopback\n"
      "\n"
      "# Wired or wireless interfaces\n"
      "auto eth0\n"
      "iface eth0 inet static\n"
      "                address 192.168.1.20\n"
      "                netmask 255.255.255.0\n"
      "                network 192.168.1.0\n"
      "                broadcast 192.168.1.255\n"
      "up route add default gw 192.168.1.1 metric 0\n"
      "iface eth0 inet6 static\n"
      "                 address fd00::20\n"
      "                 netmask 64\n"
      "                 gateway fd00::1\n"
      "up sysctl -w net.ipv6.conf.eth0.autoconf=1 > /dev/null || true\n"
      "up sysctl -w net.ipv6.conf.eth0.accept_ra=1 > /dev/null || true\n"
      "up sysctl -w net.ipv6.conf.default.autoconf=1 > /dev/null || true\n"
      "up sysctl -w net.ipv6.conf.default.accept_ra=1 > /dev/null || true\n"
      "auto eth1\n"
      "iface eth1 inet dhcp\n"
      "           hwaddress ether 02:4b:7e:00:00:01\n"
      "                hostname orb1\n"
      "up sysctl -w net.ipv6.conf.eth1.autoconf=0 > /dev/null || true\n"
      "up sysctl -w net.ipv6.conf.eth1.accept_ra=0 > /dev/null || true\n"
      "up sysctl -w net.ipv6.conf.default.autoconf=0 > /dev/null || true\n"
      "up sysctl -w net.ipv6.conf.default.accept_ra=0 > /dev/null || true\n"
      "\n"
      "up sysctl -w net.ipv4.conf.all.accept_redirects=0 > /dev/null || true\n"
      "up sysctl -w net.ipv4.conf.default.accept_redirects=0 > /dev/null || true\n"
      "up sysctl -w net.ipv4.conf.eth0.accept_redirects=0 > /dev/null || true\n"
      "up sysctl -w net.ipv4.conf.eth1.accept_redirects=0 > /dev/null || true\n"
      "up sysctl -w net.ipv4.conf.lo.accept_redirects=0 > /dev/null || true\n";
  EXPECT_EQ(MakeInterfacesText(config, kMac), expected);
}

TEST_F(NetworkTextTest, StaticEth1AndDhcpEth0) {
  tstNWConfig config = nwtest::StaticConfig();
  // eth0 switches to DHCP and its IPv6 address to "0::0", so no inet6 block may appear for it.
  config.astIF[0].byDHCP_V4 = 1;
  Set(config.astIF[0].szIP1_V6, "0::0");
  tstNWInterface& eth1 = config.astIF[1];
  eth1.byDHCP_V4 = 0;
  Set(eth1.szIP_V4, "10.20.30.40");
  Set(eth1.szMask_V4, "255.255.240.0");
  Set(eth1.szGW_V4, "10.20.16.1");
  Set(eth1.szIP1_V6, "2001:db8::7");
  eth1.byPrefix1_V6 = 48;
  // An all-zero IPv6 gateway gives no gateway line: the expected block goes from "netmask 48"
  // straight to the sysctl lines.
  Set(eth1.szGW1_V6, "0:0:0:0:0:0:0:0");
  const std::string text = MakeInterfacesText(config, kMac);
  EXPECT_TRUE(Contains(text, "iface eth0 inet dhcp\n                hostname orb1\n"));
  EXPECT_FALSE(Contains(text, "iface eth0 inet6"));
  EXPECT_TRUE(Contains(text,
                       "auto eth1\n"
                       "iface eth1 inet static\n"
                       "           hwaddress ether 02:4b:7e:00:00:01\n"
                       "                address 10.20.30.40\n"
                       "                netmask 255.255.240.0\n"
                       "                network 10.20.16.0\n"
                       "                broadcast 10.20.31.255\n"
                       "up route add default gw 10.20.16.1 metric 10\n"
                       "iface eth1 inet6 static\n"
                       "                 address 2001:db8::7\n"
                       "                 netmask 48\n"
                       "up sysctl -w net.ipv6.conf.eth1.autoconf=0"));
}

TEST_F(NetworkTextTest, ZeroMaskIsWrittenAsClassCAndLogged) {
  tstNWConfig config = nwtest::StaticConfig();
  Set(config.astIF[0].szMask_V4, "0.0.0.0");
  config.astIF[1].byDHCP_V4 = 0;
  Set(config.astIF[1].szIP_V4, "10.0.0.5");
  const std::string text = MakeInterfacesText(config, kMac);
  EXPECT_TRUE(Contains(text,
                       "                address 192.168.1.20\n"
                       "                netmask 255.255.255.0\n"
                       "                network 192.168.1.0\n"
                       "                broadcast 192.168.1.255\n"));
  EXPECT_TRUE(Contains(text, "                address 10.0.0.5\n                netmask 255.255.255.0\n"));
  const std::string log = Log();
  EXPECT_TRUE(Contains(log, "ERROR: Subnetmask eth0 0.0.0.0!\n"));
  EXPECT_TRUE(Contains(log, "ERROR: Subnetmask eth1 0.0.0.0!\n"));
}

TEST_F(NetworkTextTest, ZeroIPv6AddressesGiveNoInet6Block) {
  // Each of the three zero spellings, the empty text included, must suppress both the inet6 block
  // and the ip -6 command.
  for (const char* zero : {"0::0", "0:0:0:0:0:0:0:0", ""}) {
    tstNWConfig config = nwtest::StaticConfig();
    Set(config.astIF[0].szIP1_V6, zero);
    EXPECT_FALSE(Contains(MakeInterfacesText(config, kMac), "inet6")) << zero;
    EXPECT_EQ(MakeIPv6AddrCommand(config), "") << zero;
  }
}

TEST(NetworkTextPureTest, NetworkAndBroadcastAddresses) {
  const struct {
    const char* address;
    const char* mask;
    const char* network;
    const char* broadcast;
  } cases[] = {
      {"192.168.1.20", "255.255.255.0", "192.168.1.0", "192.168.1.255"},
      {"10.20.30.40", "255.255.240.0", "10.20.16.0", "10.20.31.255"},
      {"172.16.5.4", "255.255.255.252", "172.16.5.4", "172.16.5.7"},
      {"192.168.1.20", "garbage", "0.0.0.0", "255.255.255.255"},
      {"garbage", "255.255.0.0", "0.0.0.0", "0.0.255.255"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IPv4Network(c.address, c.mask), c.network) << c.address << " " << c.mask;
    EXPECT_EQ(IPv4Broadcast(c.address, c.mask), c.broadcast) << c.address << " " << c.mask;
  }
}

TEST(NetworkTextPureTest, ResolvHostnameAndIPv6Command) {
  tstNWConfig config = nwtest::StaticConfig();
  // The search line comes first, then the IPv4 and then the IPv6 nameserver. Emptying both DNS
  // fields drops both nameserver lines but keeps the search line.
  EXPECT_EQ(MakeResolvConfText(config),
            "search example.com\nnameserver 192.168.1.2\nnameserver fd00::53\n");
  Set(config.astIF[0].szDNS_V4, "");
  Set(config.astIF[0].szDNS_V6, "");
  EXPECT_EQ(MakeResolvConfText(config), "search example.com\n");
  EXPECT_EQ(MakeHostnameText(config), "orb1\n");
  // Address and prefix are joined and wrapped in single quotes as one shell word.
  EXPECT_EQ(MakeIPv6AddrCommand(config), "ip -6 addr add 'fd00::20/64' dev eth0");
}

// Each DHCPv6 interface gets its own block, with ia-na and id-assoc numbered by its interface
// index.
TEST(NetworkTextPureTest, Dhcpv6FileAndCommandPerInterface) {
  const std::string eth0_block =
      "interface eth0 {\n"
      "\tsend ia-na 0;\n"
      "\trequest domain-name-servers;\n"
      "\trequest domain-name;\n"
      "\tscript \"/etc/network/dhcp6c-script\";\n"
      "};\n"
      "\n"
      "id-assoc na 0 {\n"
      "};\n"
      "\n";
  const std::string eth1_block =
      "interface eth1 {\n"
      "\tsend ia-na 1;\n"
      "\trequest domain-name-servers;\n"
      "\trequest domain-name;\n"
      "\tscript \"/etc/network/dhcp6c-script\";\n"
      "};\n"
      "\n"
      "id-assoc na 1 {\n"
      "};\n"
      "\n";
  const struct {
    uint8_t eth0, eth1;
    std::string file;
    const char* command;
  } cases[] = {
      {0, 0, "", ""},
      {1, 0, eth0_block, "dhcp6c -c /etc/dhcpv6.conf eth0"},
      {0, 1, eth1_block, "dhcp6c -c /etc/dhcpv6.conf eth1"},
      {1, 1, eth0_block + eth1_block, "dhcp6c -c /etc/dhcpv6.conf eth0 eth1"},
  };
  // The command names eth0 before eth1. With neither interface using DHCPv6, both the file and the
  // command are empty.
  for (const auto& c : cases) {
    tstNWConfig config = nwtest::StaticConfig();
    config.astIF[0].byDHCP_V6 = c.eth0;
    config.astIF[1].byDHCP_V6 = c.eth1;
    EXPECT_EQ(MakeDhcpv6ConfText(config), c.file) << int(c.eth0) << int(c.eth1);
    EXPECT_EQ(MakeDhcp6cCommand(config), c.command) << int(c.eth0) << int(c.eth1);
  }
}

// Values from the Shared data area that would add lines or shell words.
TEST_F(NetworkTextTest, CheckedConfigRefusesInjectedValues) {
  // Every field carries a value that would add a line, a shell word or an out-of-range number.
  tstNWConfig config = nwtest::StaticConfig();
  Set(config.szHostname, "orb\nauto x");
  Set(config.szDomain, "a.com b.com");
  Set(config.astIF[0].szIP_V4, "10.0.0.1\nup reboot");
  Set(config.astIF[0].szMask_V4, "255.255.255.0 ");
  Set(config.astIF[0].szGW_V4, "010.000.000.001");
  Set(config.astIF[0].szDNS_V4, "8.8.8.8;reboot");
  Set(config.astIF[0].szIP1_V6, "fd00::1' dev lo; reboot; '");
  config.astIF[0].byPrefix1_V6 = 200;
  Set(config.astIF[1].szGW1_V6, "fd00::1/64");
  const tstNWConfig checked = CheckedNWConfig(config);
  EXPECT_STREQ(checked.szHostname, "");
  EXPECT_STREQ(checked.szDomain, "");
  EXPECT_STREQ(checked.astIF[0].szIP_V4, "0.0.0.0");
  EXPECT_STREQ(checked.astIF[0].szMask_V4, "0.0.0.0");
  EXPECT_STREQ(checked.astIF[0].szGW_V4, "10.0.0.1");  // normalised
  EXPECT_STREQ(checked.astIF[0].szDNS_V4, "");
  EXPECT_STREQ(checked.astIF[0].szIP1_V6, "");
  EXPECT_EQ(checked.astIF[0].byPrefix1_V6, 64);
  EXPECT_STREQ(checked.astIF[0].szGW1_V6, "fd00::1");  // valid values stay
  // A prefix on a gateway is cut off rather than refused.
  EXPECT_STREQ(checked.astIF[1].szGW1_V6, "fd00::1");  // the prefix is cut off
  const std::string log = Log();
  for (const char* line : {"ResetNetwork: host name refused", "ResetNetwork: domain refused",
                           "ResetNetwork: eth0 address refused", "ResetNetwork: eth0 netmask refused",
                           "ResetNetwork: eth0 DNS server refused",
                           "ResetNetwork: eth0 IPv6 address 1 refused",
                           "ResetNetwork: eth0 IPv6 prefix 1 refused"}) {
    EXPECT_TRUE(Contains(log, std::string("ERROR: ") + line + "\n")) << line;
  }
  EXPECT_FALSE(Contains(log, "gateway refused"));
}

// A hostname filling the whole field without a terminator is cut to one byte less than the field,
// keeping room for the NUL.
TEST_F(NetworkTextTest, UnterminatedFieldsAreCut) {
  tstNWConfig config = nwtest::StaticConfig();
  std::memset(config.szHostname, 'h', sizeof config.szHostname);
  const tstNWConfig checked = CheckedNWConfig(config);
  EXPECT_EQ(std::string(checked.szHostname), std::string(sizeof config.szHostname - 1, 'h'));
}

class ResetNetworkTest : public sim::SimRootTest {
 protected:
  void SetUp() override {
    sim::SimRootTest::SetUp();
    // Commands started detached are adopted so that TearDown can wait for them, and no child
    // outlives its test.
    nwtest::AdoptDetachedCommands();
  }
  void TearDown() override {
    nwtest::WaitForChildren();
    sim::SimRootTest::TearDown();
  }
  std::string Journal() { return nwtest::Journal(board()); }
};

TEST_F(ResetNetworkTest, WritesTheFilesAndRunsTheCommands) {
  const tstNWConfig config = nwtest::StaticConfig();
  // Old content in dhcpv6.conf lets the test prove that the file is rewritten.
  WriteFile("/etc/dhcpv6.conf", "old\n");
  // A non-zero start value shows that ResetNetwork sets the watchdog counter to 0.
  std::atomic<int> watchdog{99};
  ASSERT_EQ(ResetNetwork(&config, kMac, &watchdog), 0);
  EXPECT_EQ(watchdog.load(), 0);
  const tstNWConfig checked = CheckedNWConfig(config);
  // The expected texts are built from CheckedNWConfig, so the files must hold the checked values,
  // not the raw ones.
  EXPECT_EQ(ReadFile("/etc/network/interfaces"), MakeInterfacesText(checked, kMac));
  EXPECT_EQ(ReadFile("/etc/hostname"), "orb1\n");
  EXPECT_EQ(ReadFile("/proc/sys/kernel/hostname"), "orb1");
  EXPECT_EQ(ReadFile("/etc/resolv.conf"),
            "search example.com\nnameserver 192.168.1.2\nnameserver fd00::53\n");
  EXPECT_EQ(ReadFile("/etc/dhcpv6.conf"), MakeDhcpv6ConfText(checked));

  // The commands in their order; the detached ones once they have ended.
  nwtest::WaitForChildren();
  ASSERT_TRUE(nwtest::Journaled(board(), "/etc/init.d/networking restart"));
  ASSERT_TRUE(nwtest::Journaled(board(), "dhcp6c -c /etc/dhcpv6.conf eth1"));
  const std::string journal = Journal();
  const size_t ifdown = journal.find("] ifdown -af\n");
  const size_t ip = journal.find("] ip -6 addr add 'fd00::20/64' dev eth0\n");
  const size_t killall = journal.find("] killall dhcp6c\n");
  ASSERT_NE(ifdown, std::string::npos);
  ASSERT_NE(ip, std::string::npos);
  ASSERT_NE(killall, std::string::npos);
  // Required order: ifdown, then the ip -6 address, then killall dhcp6c, then the new dhcp6c
  // start.
  EXPECT_LT(ifdown, ip);
  EXPECT_LT(ip, killall);
  EXPECT_LT(killall, journal.find("] dhcp6c -c /etc/dhcpv6.conf eth1\n"));
  // The files were replaced whole: no temporary file is left beside them.
  std::vector<std::string> names;
  // Names starting with '.' are skipped. Any other leftover beside "interfaces" would show a file
  // written in place or a temporary file not removed.
  if (DIR* dir = ::opendir(HostPath("/etc/network").c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      if (entry->d_name[0] != '.') names.push_back(entry->d_name);
    }
    ::closedir(dir);
  }
  EXPECT_EQ(names, std::vector<std::string>{"interfaces"});
}

// With eth0 on DHCP the existing resolv.conf is kept. dhcpv6.conf is still written, empty, and no
// dhcp6c is started.
TEST_F(ResetNetworkTest, DhcpOnEth0LeavesResolvConfAlone) {
  tstNWConfig config = nwtest::StaticConfig();
  config.astIF[0].byDHCP_V4 = 1;
  config.astIF[1].byDHCP_V6 = 0;
  WriteFile("/etc/resolv.conf", "nameserver 10.9.9.9\n");
  ASSERT_EQ(ResetNetwork(&config, kMac, nullptr), 0);
  EXPECT_EQ(ReadFile("/etc/resolv.conf"), "nameserver 10.9.9.9\n");
  EXPECT_EQ(ReadFile("/etc/dhcpv6.conf"), "");
  nwtest::WaitForChildren();
  ASSERT_TRUE(nwtest::Journaled(board(), "/etc/init.d/networking restart"));
  EXPECT_FALSE(nwtest::Journaled(board(), "dhcp6c -c /etc/dhcpv6.conf"));
}

TEST_F(ResetNetworkTest, HostNameWithNewlineIsRefused) {
  tstNWConfig config = nwtest::StaticConfig();
  Set(config.szHostname, "evil\nauto x");
  Set(config.astIF[0].szIP1_V6, "fd00::1'; reboot; '");
  ASSERT_EQ(ResetNetwork(&config, kMac, nullptr), 0);
  // The refused hostname leaves only a newline in /etc/hostname. The injected IPv6 address is
  // refused too, so no ip -6 command runs.
  EXPECT_EQ(ReadFile("/etc/hostname"), "\n");
  const std::string interfaces = ReadFile("/etc/network/interfaces");
  EXPECT_FALSE(Contains(interfaces, "auto x"));
  EXPECT_FALSE(Contains(interfaces, "evil"));
  EXPECT_TRUE(Contains(ReadFile("/var/log/orb.log"), "ERROR: ResetNetwork: host name refused\n"));
  nwtest::WaitForChildren();
  ASSERT_TRUE(nwtest::Journaled(board(), "/etc/init.d/networking restart"));
  EXPECT_FALSE(Contains(Journal(), "reboot"));
  EXPECT_FALSE(Contains(Journal(), "ip -6 addr add"));
}

TEST_F(ResetNetworkTest, UnwritableInterfacesFileStopsEverything) {
  const tstNWConfig config = nwtest::StaticConfig();
  // A plain file where the directory belongs makes writing the interfaces file fail.
  ASSERT_TRUE(sim::RemoveTree(HostPath("/etc/network")));
  WriteFile("/etc/network", "a file where the folder belongs\n");
  EXPECT_EQ(ResetNetwork(&config, kMac, nullptr), -1);
  EXPECT_FALSE(sim::Exists(HostPath("/etc/hostname")));
  // ifdown has already run before the failed write. Nothing after the write runs: no hostname
  // file, no restart, no killall.
  EXPECT_TRUE(nwtest::Journaled(board(), "ifdown -af"));
  EXPECT_FALSE(Contains(Journal(), "networking restart"));
  EXPECT_FALSE(Contains(Journal(), "killall"));
}

TEST_F(ResetNetworkTest, UnwritableResolvConfKeepsEarlierFiles) {
  const tstNWConfig config = nwtest::StaticConfig();
  ASSERT_TRUE(sim::RemoveTree(HostPath("/etc/resolv.conf")));
  // A directory in place of resolv.conf makes only that write fail. The hostname and interfaces
  // files written before it stay, and dhcpv6.conf is never created.
  ASSERT_TRUE(sim::MakeDirs(HostPath("/etc/resolv.conf")));
  EXPECT_EQ(ResetNetwork(&config, kMac, nullptr), -1);
  EXPECT_EQ(ReadFile("/etc/hostname"), "orb1\n");
  EXPECT_TRUE(sim::Exists(HostPath("/etc/network/interfaces")));
  EXPECT_FALSE(sim::Exists(HostPath("/etc/dhcpv6.conf")));
  nwtest::WaitForChildren();
  // The networking restart still reaches the journal, but dhcp6c is never killed.
  ASSERT_TRUE(nwtest::Journaled(board(), "/etc/init.d/networking restart"));
  EXPECT_FALSE(Contains(Journal(), "killall dhcp6c"));
}

}  // namespace
