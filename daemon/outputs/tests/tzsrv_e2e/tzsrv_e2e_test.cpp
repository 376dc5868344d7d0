// The time-zone server of a device in its own network namespace, seen from
// a second namespace joined to the device's eth1 by a veth pair: tzclient
// there asks over IPv4 and IPv6 and listens to the multicast cycles. Needs
// root (skipped otherwise); nothing leaves the two namespaces.
#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "daemon/core/tests/device_network.h"
#include "src/orb_util/season_format.h"
#include "src/orb_util/season_table.h"

namespace e2e {
namespace {

constexpr int kPort = 65534;
constexpr unsigned kSeasonSlot1 = 1;
constexpr unsigned kSeasonSlot3 = 3;

bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string TzClient() {
  std::string path = ORBSIM_PATH;
  return path.substr(0, path.rfind("/sim/")) + "/tools/tzclient/tzclient";
}

// "type T start M/W/D t end M/W/D t shift S offset O" of a season, as tzclient prints it.
std::string EntryText(unsigned season) {
  tstSeasonEntry e{};
  if (GetSeasonEntry(season, &e) != 0) return "season " + std::to_string(season) + " missing";
  char text[160];
  std::snprintf(text, sizeof text, "type %u start %u/%d/%u %u end %u/%d/%u %u shift %d offset %d", e.byType,
                e.byStartMonth, e.cStartWeek, e.byStartWeekday, e.lStart & 0xffffu, e.byEndMonth, e.cEndWeek,
                e.byEndWeekday, e.lEnd & 0xffffu, static_cast<int8_t>(e.lShift), static_cast<int16_t>(e.lStdOffset));
  return text;
}

// The number after `key` in a line of tzclient ("slot 3 ..."), or -1.
long Field(const std::string& line, const std::string& key) {
  const size_t at = line.find(" " + key + " ");
  if (at == std::string::npos) return -1;
  return std::strtol(line.c_str() + at + key.size() + 2, nullptr, 10);
}

// True while `pid` is still the tzclient listener this test started (not
// a process that took its number after it ended).
bool IsListener(pid_t pid) {
  std::string cmdline;
  if (RunOnHost("tr '\\0' ' ' < /proc/" + std::to_string(pid) + "/cmdline", &cmdline) != 0) return false;
  return Holds(cmdline, "tzclient --listen");
}

class TZServerNetTest : public DaemonTest {
 protected:
  void SetUp() override {
    DaemonTest::SetUp();
    if (HasFatalFailure()) return;
    std::string why;
    if (!DeviceNetwork::Available(&why)) GTEST_SKIP() << why;
    char pattern[] = "/tmp/orb7710-tzclient-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    client_dir_ = pattern;
    ASSERT_EQ(RunOnHost(ShellQuoted(ORBSIM_PATH) + " init " + ShellQuoted(client_dir_ + "/dev")), 0);
    device_ = std::make_unique<DeviceNetwork>(Root());
    client_ = std::make_unique<DeviceNetwork>(client_dir_ + "/dev");
    ASSERT_TRUE(device_->Up(DeviceNetwork::Eth1::kPair));
    ASSERT_TRUE(client_->Up(DeviceNetwork::Eth1::kPair));
    ASSERT_TRUE(device_->PairWith(*client_));
    net_ = std::to_string(device_->Number());
    ASSERT_TRUE(device_->ConfigureStatic(0, device_->DeviceAddress(0), device_->HostAddress(0)));
    ASSERT_TRUE(device_->ConfigureStatic(1, DeviceV4()));
    ASSERT_TRUE(client_->ConfigureStatic(1, "198.19." + net_ + ".3"));
    ASSERT_TRUE(device_->Boot());
    ASSERT_TRUE(client_->Boot());
    // Both fresh roots have the same MAC: the client's eth1 gets another one
    // (and with it a link-local address of its own). The device's link-local
    // address on eth1 is made again without duplicate detection, so it is
    // usable at once also when the daemon's networking start takes the link
    // down and up. Multicast goes through eth1 (IPv4: the route; IPv6: the
    // client's only interface with IPv6).
    std::string out;
    ASSERT_EQ(device_->Exec("sysctl -qw net.ipv6.conf.eth1.accept_dad=0 && ip link set eth1 down && "
                            "ip link set eth1 up && ip route add 224.0.0.0/4 dev eth1",
                            &out),
              0)
        << out;
    ASSERT_EQ(client_->Exec("sysctl -qw net.ipv6.conf.eth0.disable_ipv6=1 && ip link set eth1 down && "
                            "ip link set eth1 address 02:4b:7e:77:10:03 && ip link set eth1 up && "
                            "ip route add 224.0.0.0/4 dev eth1",
                            &out),
              0)
        << out;
    daemon().JoinNamespacesOf(device_->Holder());
    daemon().SetEnv("ORB_NET", "ns");
    ASSERT_EQ(InitSeason("/etc/krsn.tbl", "/etc/usersn.tbl"), 1);
  }
  void TearDown() override {
    // The listener ends by itself (count or timeout); sooner after a failure.
    if (listener_ > 0 && IsListener(listener_)) ::kill(listener_, SIGTERM);
    daemon().Kill();
    device_.reset();
    client_.reset();
    if (!client_dir_.empty()) RunOnHost("rm -rf " + ShellQuoted(client_dir_));
    DaemonTest::TearDown();
  }

  std::string DeviceV4() const { return "198.19." + net_ + ".2"; }

  void Configure(const std::string& lines) {
    const std::string conf = DeviceFile("/etc/orb7710.conf");
    WriteFile("/etc/orb7710.conf", conf + "\n[TZ_SRV]\n" + lines);
  }
  // tzclient in the client's namespace: its exit status and output.
  int Ask(const std::string& arguments, std::string* out) {
    return client_->Exec(ShellQuoted(TzClient()) + " " + arguments + " --port " + std::to_string(kPort) +
                             " --timeout 1500",
                         out);
  }

  std::unique_ptr<DeviceNetwork> device_, client_;
  std::string client_dir_;
  std::string net_;
  pid_t listener_ = 0;
};

TEST_F(TZServerNetTest, AnswersRequestsOverIPv4AndIPv6AndIgnoresMalformedOnes) {
  Configure("TZSrv_Mode=4\nTZSrv_MC_IP=239.77.10.1\nTZSrv_Entry01=" + std::to_string(kSeasonSlot1) +
            "\nTZSrv_Entry03=" + std::to_string(kSeasonSlot3) + "\n");
  ASSERT_TRUE(StartDaemon());
  ASSERT_TRUE(WaitSupervising()) << daemon().Output() << daemon().Errors();

  std::string out;
  ASSERT_TRUE(WaitUntil([&] { return Ask(DeviceV4() + " 1", &out) == 0; })) << out << daemon().Output();
  EXPECT_TRUE(Holds(out, "from " + DeviceV4() + ": slot 1 version 1 " + EntryText(kSeasonSlot1) + " ")) << out;
  // The requester's and the device's eth0 IPv4 addresses.
  EXPECT_TRUE(Holds(out, " server " + device_->DeviceAddress(0) + " group 198.19." + net_ + ".3\n")) << out;

  // IPv6: the link-local address of the device's eth1 (the device's
  // networking start leaves no other), answered from that address.
  std::string link_local;
  ASSERT_EQ(device_->Exec("ip -6 -o addr show dev eth1 scope link | awk '{print $4}' | cut -d/ -f1", &link_local), 0);
  link_local = link_local.substr(0, link_local.find('\n')) + "%eth1";
  ASSERT_TRUE(WaitUntil([&] { return Ask("-6 " + link_local + " 3", &out) == 0; }, 20)) << link_local << out;
  EXPECT_TRUE(Holds(out, "from " + link_local + ": slot 3 version 1 " + EntryText(kSeasonSlot3) + " ")) << out;
  EXPECT_TRUE(Holds(out, " group 0.0.0.0\n")) << out;

  // Slots outside 1..15 and an unused slot: no answer.
  for (const char* slot : {"0", "16", "2"}) {
    EXPECT_EQ(Ask(DeviceV4() + " " + slot, &out), 1) << slot << ": " << out;
    EXPECT_TRUE(Holds(out, "no answer")) << out;
  }
  // An entry datagram (byte 11 = 3) and a short request sent as requests: silence.
  const std::string probe =
      "/usr/bin/python3 -c \"import socket,sys\n"
      "s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM); s.settimeout(1.5)\n"
      "r=bytearray(26); r[0:4]=b'KARU'; r[5]=2; r[11]=3; r[25]=1\n"
      "s.sendto(bytes(r),('" + DeviceV4() + "'," + std::to_string(kPort) + "))\n"
      "r[11]=4; s.sendto(bytes(r[:25]),('" + DeviceV4() + "'," + std::to_string(kPort) + "))\n"
      "try:\n  s.recv(100); print('answered')\nexcept socket.timeout:\n  print('silent')\"";
  ASSERT_EQ(client_->Exec(probe, &out), 0) << out;
  EXPECT_TRUE(Holds(out, "silent")) << out;
  // Still serving.
  EXPECT_EQ(Ask(DeviceV4() + " 3", &out), 0) << out;

  // The thread stops with the daemon, which ends as it should.
  daemon().Signal(SIGTERM);
  EXPECT_EQ(daemon().WaitExit(), 0) << daemon().Output();
  EXPECT_EQ(Ask(DeviceV4() + " 3", &out), 1) << out;
}

// The multicast mode with IPv4 and IPv6 groups.
class TZServerMulticastTest : public TZServerNetTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(TZServerMulticastTest, ListenerGetsTheNeutralCycleThenTheConfiguredOne) {
  const std::string group = GetParam();
  // Only eth1 has network data: nothing goes out on eth0 (to the host end).
  std::string out;
  ASSERT_EQ(device_->Exec("ip addr flush dev eth0 && sysctl -qw net.ipv6.conf.eth0.disable_ipv6=1", &out), 0)
      << out;
  Configure("TZSrv_Mode=2\nTZSrv_MC_IP=" + group + "\nTZSrv_TOEntry=2\nTZSrv_TOTable=20\nTZSrv_Entry01=" +
            std::to_string(kSeasonSlot1) + "\nTZSrv_Entry03=" + std::to_string(kSeasonSlot3) + "\n");
  // Ten times as fast: the neutral cycle and two configured ones in about 5 s.
  ASSERT_EQ(RunOnHost(ShellQuoted(ORBSIM_PATH) + " --root " + ShellQuoted(Root()) + " world speed 10", &out), 0)
      << out;
  const std::string listened = Root() + "/tzclient-listen.txt";
  ASSERT_EQ(client_->Exec(ShellQuoted(TzClient()) + " --listen " + group + " --port " + std::to_string(kPort) +
                              " --count 19 --timeout 120000 > " + ShellQuoted(listened) + " 2>&1 & echo $!",
                          &out),
            0);
  listener_ = std::atoi(out.c_str());
  ASSERT_TRUE(WaitUntil([&] { return Holds(ReadFile("/tzclient-listen.txt"), "listening"); }, 10));
  ASSERT_TRUE(StartDaemon());

  std::vector<std::string> lines;
  ASSERT_TRUE(WaitUntil([&] {
    lines.clear();
    std::istringstream text(ReadFile("/tzclient-listen.txt"));
    for (std::string line; std::getline(text, line);) {
      if (Holds(line, " slot ")) lines.push_back(line + "\n");
    }
    return lines.size() >= 19;
  })) << ReadFile("/tzclient-listen.txt") << daemon().Output();

  const long neutral_time = Field(lines[0], "time");
  for (int i = 0; i < 15; ++i) {
    SCOPED_TRACE(lines[static_cast<size_t>(i)]);
    EXPECT_EQ(Field(lines[static_cast<size_t>(i)], "slot"), i + 1);
    EXPECT_EQ(Field(lines[static_cast<size_t>(i)], "version"), 0);
    EXPECT_TRUE(Holds(lines[static_cast<size_t>(i)], EntryText(0) + " "));
    EXPECT_EQ(Field(lines[static_cast<size_t>(i)], "time"), neutral_time);
  }
  const long version = SeasonHeaderVersion(GetSeasonHeaderKARU());
  for (size_t i = 15; i < 19; i += 2) {
    SCOPED_TRACE(lines[i] + lines[i + 1]);
    EXPECT_EQ(Field(lines[i], "slot"), 1);
    EXPECT_TRUE(Holds(lines[i], EntryText(kSeasonSlot1) + " "));
    EXPECT_EQ(Field(lines[i + 1], "slot"), 3);
    EXPECT_TRUE(Holds(lines[i + 1], EntryText(kSeasonSlot3) + " "));
    EXPECT_EQ(Field(lines[i], "version"), version);
    EXPECT_EQ(Field(lines[i], "time"), Field(lines[i + 1], "time"));
    EXPECT_TRUE(Holds(lines[i], " group " + (group.find(':') == std::string::npos ? group : "0.0.0.0") + "\n"));
  }
  // In device seconds (the cycle start times the datagrams carry): the
  // neutral cycle (first datagram 1 s after its start, 15 at 1 s) and its
  // 10 s pause, then 2 s between the two entries and the 20 s cycle interval.
  const long first = Field(lines[15], "time");
  const long second = Field(lines[17], "time");
  EXPECT_NEAR(first - neutral_time, 25, 1);
  EXPECT_NEAR(second - first, 22, 1);
}

INSTANTIATE_TEST_SUITE_P(Groups, TZServerMulticastTest, ::testing::Values("239.77.10.1", "ff15::7710"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(std::strchr(info.param, ':') == nullptr ? "IPv4" : "IPv6");
                         });

}  // namespace
}  // namespace e2e
