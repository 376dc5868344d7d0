// The device's NTP service run for real: ntpsec serves the device clock
// through the shared-memory reference clock, follows the board's
// reference-clock record, ends with its driver program, and ntpdate steps
// a device clock. Each test makes its own network namespaces (as root).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>

#include "sim/board/board_state.h"
#include "sim/board/device_network.h"
#include "sim/board/driver_devices.h"
#include "sim/ntp/ntpdig_result.h"
#include "sim/ntp/ntpsec_paths.h"
#include "sim/ntp/tests/ntp_device.h"
#include "sim/testing/device_netns.h"

namespace sim {
namespace {

constexpr int64_t kMs = 1000000;
constexpr int kSyncSeconds = 90;
constexpr uint64_t kSysTimeBit = uint64_t{1} << 25;  // CAP_SYS_TIME

int64_t RealtimeMinusBoottime() {
  timespec real{}, boot{};
  clock_gettime(CLOCK_REALTIME, &real);
  clock_gettime(CLOCK_BOOTTIME, &boot);
  return (static_cast<int64_t>(real.tv_sec) - boot.tv_sec) * 1000000000 +
         (real.tv_nsec - boot.tv_nsec);
}

// The bounding capability set of a process (all ones when unreadable).
uint64_t BoundingSet(pid_t pid) {
  FILE* file = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
  if (file == nullptr) return ~uint64_t{0};
  char line[256];
  uint64_t set = ~uint64_t{0};
  while (std::fgets(line, sizeof line, file) != nullptr) {
    if (std::strncmp(line, "CapBnd:", 7) == 0) set = std::strtoull(line + 7, nullptr, 16);
  }
  std::fclose(file);
  return set;
}

class NtpServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why = NtpServiceUnavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(server_.ok());
    host_offset_before_ = RealtimeMinusBoottime();
  }

  void TearDown() override {
    EndChild(server_.clock(), ntpd_);
    if (!IsSkipped()) {
      // The host clock was not stepped meanwhile.
      EXPECT_LT(std::llabs(RealtimeMinusBoottime() - host_offset_before_), 100 * kMs);
    }
  }

  void WriteConf(NtpDevice& device, const std::string& text) {
    FILE* file = std::fopen((device.root() + "/etc/ntp.conf").c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs(text.c_str(), file);
    std::fclose(file);
  }

  // Starts the device's "/orbapp/bin/ntpd -n -c/etc/ntp.conf" in a network
  // namespace of the device's own.
  void StartServer() {
    WriteConf(server_, "server 127.127.250.0 maxpoll 1 prefer\n"
                       "server 127.127.1.0 minpoll 6\n"
                       "fudge 127.127.1.0 stratum 13\n"
                       "driftfile /etc/ntp.drift\n");
    ASSERT_GT(server_.MakeNetwork(), 0);
    ntpd_ = StartIn(server_.network(),
                    {server_.root() + "/orbapp/bin/ntpd", "-n", "-c/etc/ntp.conf"},
                    server_.Environment(true));
    ASSERT_GT(ntpd_, 0);
  }

  std::string Ntpq(const std::string& command) { return NtpqIn(server_.network(), command); }

  // The line of the own clock in "ntpq -np" starts with '*'.
  bool OwnClockIsSystemPeer() {
    std::string peers = Ntpq("peers");
    size_t at = peers.find("SHM(0)");
    return at != std::string::npos && at > 0 && peers[at - 1] == '*' &&
           peers.find(".ORB.", at) != std::string::npos;
  }

  bool AnySystemPeer() {
    std::string peers = Ntpq("peers");
    return peers.find("\n*") != std::string::npos;
  }

  NtpDevice server_;
  pid_t ntpd_ = -1;
  int64_t host_offset_before_ = 0;
};

TEST_F(NtpServiceTest, ServesTheDeviceClockAndFollowsItsStratum) {
  server_.SetClockOffset(37 * kMs);
  server_.SetRefclockStratum(0);
  StartServer();
  ASSERT_TRUE(WaitFor(server_.clock(), kSyncSeconds, [this] { return OwnClockIsSystemPeer(); }))
      << Ntpq("peers") << server_.NtpdLog();
  EXPECT_NE(Ntpq("rv").find("stratum=1,"), std::string::npos) << Ntpq("rv");

  // Measured from outside the shim, on the host's clock (= the world's UTC).
  std::string out;
  ASSERT_EQ(RunIn(server_.network(), {NtpsecPython(), NtpsecNtpdig(), "-j", "-t", "3", "127.0.0.1"},
                  {"PATH=/usr/bin:/bin"}, &out),
            0)
      << out;
  int64_t offset = 0;
  ASSERT_TRUE(NtpdigOffset(out, &offset)) << out;
  EXPECT_LT(std::llabs(offset - server_.ClockOffset()), 1 * kMs) << out;

  // ntpsec cannot set a clock: it has no CAP_SYS_TIME and says so.
  pid_t ntpsec = server_.NtpsecPid();
  ASSERT_GT(ntpsec, 0);
  EXPECT_EQ(BoundingSet(ntpsec) & kSysTimeBit, 0u);
  EXPECT_NE(server_.NtpdLog().find("Operation not permitted"), std::string::npos);

  // The device loses its time: the clock is no longer selected.
  server_.SetRefclockStratum(16);
  EXPECT_TRUE(WaitFor(server_.clock(), 30, [this] { return !AnySystemPeer(); }))
      << Ntpq("peers");
  EXPECT_NE(server_.NtpdLog().find("reference clock stratum 15: restarting ntpsec"),
            std::string::npos);
  EXPECT_NE(server_.NtpsecPid(), ntpsec);
}

TEST_F(NtpServiceTest, SigtermEndsProgramAndNtpsec) {
  StartServer();
  ASSERT_TRUE(WaitFor(server_.clock(), 20, [this] { return server_.NtpsecPid() > 0; }));
  pid_t ntpsec = server_.NtpsecPid();
  ASSERT_EQ(::kill(ntpd_, SIGTERM), 0);
  EXPECT_EQ(WaitExit(server_.clock(), ntpd_, 20), 0);
  ntpd_ = -1;
  EXPECT_NE(::kill(ntpsec, 0), 0) << "ntpsec still runs";
}

TEST_F(NtpServiceTest, NtpsecEndingEndsTheProgram) {
  StartServer();
  ASSERT_TRUE(WaitFor(server_.clock(), 20, [this] { return server_.NtpsecPid() > 0; }));
  ASSERT_EQ(::kill(server_.NtpsecPid(), SIGKILL), 0);
  EXPECT_EQ(WaitExit(server_.clock(), ntpd_, 20), 1);
  ntpd_ = -1;
  EXPECT_NE(server_.NtpdLog().find("ntpsec ended"), std::string::npos);
}

TEST_F(NtpServiceTest, NtpdateStepsTheDeviceClockToTheServer) {
  StartServer();
  ASSERT_TRUE(WaitFor(server_.clock(), kSyncSeconds, [this] { return OwnClockIsSystemPeer(); }))
      << Ntpq("peers");
  NtpDevice client;
  ASSERT_TRUE(client.ok());
  ASSERT_TRUE(client.JoinNetwork(server_.network()));
  client.SetClockOffset(-2500 * kMs);
  std::string out;
  const pid_t net = server_.network();
  // Outside a device namespace nothing is asked.
  EXPECT_EQ(RunIn(net, {client.root() + "/orbapp/bin/ntpdate", "-b", "127.0.0.1"},
                  client.Environment(false), &out),
            1);
  EXPECT_NE(out.find("no server suitable for synchronization found"), std::string::npos) << out;
  EXPECT_LT(std::llabs(client.ClockOffset() + 2500 * kMs), 1 * kMs);

  // A server that does not answer (ntpsec drops what is not for 127.0.0.1).
  EXPECT_EQ(RunIn(net, {client.root() + "/orbapp/bin/ntpdate", "-b", "127.0.0.2"},
                  client.Environment(true), &out),
            1);
  EXPECT_NE(out.find("no server suitable for synchronization found"), std::string::npos) << out;
  EXPECT_LT(std::llabs(client.ClockOffset() + 2500 * kMs), 1 * kMs);

  ASSERT_EQ(RunIn(net, {client.root() + "/orbapp/bin/ntpdate", "-b", "127.0.0.2", "127.0.0.1"},
                  client.Environment(true), &out),
            0)
      << out;
  EXPECT_NE(out.find("step time server 127.0.0.1 offset +2."), std::string::npos) << out;
  EXPECT_LT(std::llabs(client.ClockOffset() - server_.ClockOffset()), 2 * kMs);
}

// Two devices joined by a veth pair between two namespaces of the test
// (198.18.250.1 the server, .2 the client): the client's ntpsec takes the
// server as its system peer, and its program hands the measurements to
// the client device as NTP samples.
TEST_F(NtpServiceTest, ServerPeerMeasurementsBecomeSamplesOfTheDevice) {
  std::string why = VethUnavailable();
  if (!why.empty()) GTEST_SKIP() << why;
  StartServer();
  NtpDevice client;
  ASSERT_TRUE(client.ok());
  client.SetClockOffset(-300 * kMs);
  client.SetRefclockStratum(16);
  pid_t holder = client.MakeNetwork();
  ASSERT_GT(holder, 0);
  const pid_t net = server_.network();
  std::string out;
  const std::string ip = "/sbin/ip";
  const std::vector<std::string> env = {"PATH=/usr/sbin:/usr/bin:/sbin:/bin"};
  bool linked =
      RunIn(net, {ip, "link", "add", "orbntp0", "type", "veth", "peer", "name", "orbntp1",
                    "netns", std::to_string(holder)}, env, &out) == 0 &&
      RunIn(net, {ip, "addr", "add", "198.18.250.1/24", "dev", "orbntp0"}, env, &out) == 0 &&
      RunIn(net, {ip, "link", "set", "orbntp0", "up"}, env, &out) == 0 &&
      RunIn(holder, {ip, "addr", "add", "198.18.250.2/24", "dev", "orbntp1"}, env, &out) == 0 &&
      RunIn(holder, {ip, "link", "set", "orbntp1", "up"}, env, &out) == 0;
  pid_t client_ntpd = -1;
  if (linked) {
    WriteConf(client, "server 198.18.250.1 iburst minpoll 3 maxpoll 3\n"
                      "server 127.127.1.0 minpoll 6\n"
                      "fudge 127.127.1.0 stratum 13\n");
    client_ntpd = StartIn(holder, {client.root() + "/orbapp/bin/ntpd", "-n", "-c/etc/ntp.conf"},
                          client.Environment(true));
  }
  NtpSampleState sample;
  bool sampled = linked && client_ntpd > 0 && WaitFor(client.clock(), kSyncSeconds, [&] {
    sample = ReadState<NtpSampleState>(Board(client.root()), NtpSampleState::kFile);
    return sample.pending != 0;
  });
  EndChild(client.clock(), client_ntpd);
  ASSERT_TRUE(linked) << out;
  ASSERT_TRUE(sampled) << client.NtpdLog();
  EXPECT_EQ(sample.record[1], 3);
  int32_t seconds = 0, micros = 0;
  std::memcpy(&seconds, &sample.record[4], 4);
  std::memcpy(&micros, &sample.record[8], 4);
  // Server - device: the client's clock is 300 ms behind.
  EXPECT_EQ(seconds, 0);
  EXPECT_LT(std::abs(micros - 300000), 2000) << micros;
  EXPECT_EQ(sample.record[56], 1);  // the server's stratum
  EXPECT_NE(sample.record[58], 0);  // reach
}

// Outside the device's own network namespace the program starts no ntpsec
// and stays: without ORB_NET=ns, and with it where no namespace is recorded
// for the root (the case that only looked at the host's first process let
// through, since this test's namespace is not that one), where the recorded
// one is the namespace it was made from, or another than the program's.
// As root the program runs in a namespace the test makes, which then plays
// the host's part; otherwise in the test's own.
enum class Recorded { kNothing, kRunInAndOther, kRunInAndRunIn, kOtherAndRunIn };

struct HostNetworkCase {
  const char* name;
  bool orb_net;
  Recorded recorded;
};

void PrintTo(const HostNetworkCase& c, std::ostream* out) { *out << c.name; }

class NtpServiceHostNetworkTest : public ::testing::TestWithParam<HostNetworkCase> {};

TEST_P(NtpServiceHostNetworkTest, NtpsecIsNotStarted) {
  NtpDevice device;
  ASSERT_TRUE(device.ok());
  pid_t net = -1;
  if (::geteuid() == 0) {
    net = StartInNewNetns({"/bin/sleep", "300"}, {});
    ASSERT_GT(net, 0);
  }
  const std::string run_in = NetNamespaceOf(net > 0 ? std::to_string(net) : "self");
  const std::string other = "net:[1]";
  switch (GetParam().recorded) {
    case Recorded::kNothing:
      break;
    case Recorded::kRunInAndOther:
      ASSERT_TRUE(RecordNetworkNamespaces(device.root(), run_in, other));
      break;
    case Recorded::kRunInAndRunIn:
      ASSERT_TRUE(RecordNetworkNamespaces(device.root(), run_in, run_in));
      break;
    case Recorded::kOtherAndRunIn:
      ASSERT_TRUE(RecordNetworkNamespaces(device.root(), other, run_in));
      break;
  }
  pid_t pid = StartIn(net, {device.root() + "/orbapp/bin/ntpd", "-n", "-c/etc/ntp.conf"},
                      device.Environment(GetParam().orb_net));
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(WaitFor(device.clock(), 20, [&device] {
    return device.NtpdLog().find("ntpsec is not started") != std::string::npos;
  })) << device.NtpdLog();
  EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), 0) << "it stays running";
  ::kill(pid, SIGTERM);
  EXPECT_EQ(WaitExit(device.clock(), pid, 20), 0);
  EXPECT_EQ(device.NtpsecPid(), 0);
  EndChild(device.clock(), net);
}

const HostNetworkCase kHostNetworkCases[] = {
    {"OrbNetUnset", false, Recorded::kRunInAndOther},
    {"NoNamespaceRecorded", true, Recorded::kNothing},
    {"RecordedIsTheOneItWasMadeFrom", true, Recorded::kRunInAndRunIn},
    {"AnotherNamespaceRecorded", true, Recorded::kOtherAndRunIn},
};

INSTANTIATE_TEST_SUITE_P(Environments, NtpServiceHostNetworkTest,
                         ::testing::ValuesIn(kHostNetworkCases),
                         [](const ::testing::TestParamInfo<HostNetworkCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace sim
