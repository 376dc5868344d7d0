// The NTP configuration the device generates (SetNTPConfig), for every kind
// of entry it can hold, run through the device's NTP program on the real
// ntpsec in a network namespace of the test's: ntpsec reports no syntax error
// (it would drop what follows the error in a line), lists every defined
// server and the device's own or local clock, and the device's classic file
// stays as the device wrote it. Root only.
#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "daemon/time/ntp_config.h"
#include "daemon/time/tests/ntp_config_entries.h"
#include "sim/clock/sim_clock.h"
#include "sim/ntp/install_programs.h"
#include "sim/ntp/ntp_service.h"
#include "sim/ntp/service_log.h"
#include "sim/ntp/tests/ntp_device.h"
#include "sim/root/file_util.h"
#include "sim/testing/sim_root.h"

namespace sim {
namespace {

constexpr uint16_t kAutokey = 0xFFFF;

using ntptest::Bcast;
using ntptest::Server;

// Servers and peers of every field combination (one of an unknown mode),
// keys, the autokey password, both broadcast entries and the slave clock.
tstNTPConfig Everything(uint8_t access_control) {
  tstNTPConfig config{};
  config.astServer[0] = Server("198.18.5.1", 0, 4, 6, 3, 1);
  config.astServer[1] = Server("198.18.5.2", 1, 0, 0, kAutokey, 1);
  config.astServer[2] = Server("198.18.5.3", 0, 3, 17, kAutokey, 0);
  config.astServer[3] = Server("198.18.5.4", 1, 6, 10, 65534, 0);
  config.astBcast[0] = Bcast("198.18.5.255", 6, 1, 1);
  config.astBcast[1] = Bcast("224.0.1.1", 8, 4, kAutokey);
  config.astBcast[2] = Bcast("198.18.5.255", 4, 1, 0);
  std::snprintf(config.szTrustedKeys, sizeof config.szTrustedKeys, "1 3 65534");
  config.wControlKey = 1;
  config.wRequestKey = 3;
  std::snprintf(config.szAutoKeyPW, sizeof config.szAutoKeyPW, "secret");
  config.byAccessControl = access_control;
  return config;
}

// Nothing defined: the key lines, the "ttl" line and the clock alone.
tstNTPConfig Nothing() {
  tstNTPConfig config{};
  for (tstBcastEntry& entry : config.astBcast) entry.byTTL = 1;
  return config;
}

tstNTPConfig OneServer(uint8_t mode, uint16_t key, uint8_t access_control) {
  tstNTPConfig config = Nothing();
  config.astServer[1] = Server("198.18.5.9", mode, 0, 0, key, 1);
  config.astServer[2] = Server("198.18.5.10", 2, 4, 6, 0, 0);  // unknown mode
  config.byAccessControl = access_control;
  return config;
}

struct ConfCase {
  const char* name;
  tstNTPConfig config;
  int own_clock;
  // Written in a network namespace whose interfaces have no address, as a
  // device whose DHCP got none ("restrict 0.0.0.0 mask no info").
  bool without_addresses;
};

void PrintTo(const ConfCase& c, std::ostream* out) { *out << c.name; }

const ConfCase kConfCases[] = {
    {"EverythingOwnClock", Everything(0), 1, false},
    {"EverythingNtpSource", Everything(0), 0, false},
    {"EverythingOwnClockRestricted", Everything(2), 1, false},
    {"EverythingNtpSourceLocalNetworks", Everything(1), 0, false},
    {"NothingOwnClock", Nothing(), 1, false},
    {"NothingNtpSource", Nothing(), 0, false},
    {"AutokeyPeerLocalNetworks", OneServer(1, kAutokey, 1), 0, false},
    {"AutokeyServerOwnClock", OneServer(0, kAutokey, 2), 1, false},
    {"KeyServerInterfacesWithoutAddress", OneServer(0, 7, 1), 0, true},
};

class NtpsecConfTest : public SimRootTest, public ::testing::WithParamInterface<ConfCase> {
 protected:
  void SetUp() override {
    std::string why = NtpServiceUnavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    SimRootTest::SetUp();
    ASSERT_EQ(InstallNtpPrograms(Root()), 0);
    ASSERT_TRUE(MakeDirs(HostPath(NTP_KEYS_DIR)));
    WriteFile(NTP_KEYS_FILE, "1 MD5 one\n3 MD5 three\n7 MD5 seven\n65534 MD5 last\n");
  }

  void TearDown() override {
    if (IsSkipped()) return;
    EndChild(clock(), ntpd_);
    EndChild(clock(), net_);
    SimRootTest::TearDown();
  }

  SimClock& clock() {
    if (!clock_) clock_ = std::make_unique<SimClock>(board());
    return *clock_;
  }

  // SetNTPConfig as the device runs it, here or in a namespace whose
  // loopback (eth0 and eth1 of the simulated board) is down, without address.
  int Generate(const ConfCase& c) {
    if (!c.without_addresses) return SetNTPConfigFrom(c.config, c.own_clock);
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
      if (::unshare(CLONE_NEWNET) != 0) ::_exit(2);
      ::_exit(SetNTPConfigFrom(c.config, c.own_clock) == 0 ? 0 : 1);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status) == 0 ? 0 : -1;
  }

  // What ntpq must list: each defined server or peer and the clock.
  // Each association as ntpq lists it: one of its names. A reference clock
  // is listed by its driver's name or, now and then, by its address.
  static std::vector<std::vector<std::string>> Associations(const ConfCase& c) {
    std::vector<std::vector<std::string>> names = {c.own_clock != 0
                                                       ? std::vector<std::string>{"SHM(0)", "127.127.28.0"}
                                                       : std::vector<std::string>{"LOCAL(0)", "127.127.1.0"}};
    for (const tstServerEntry& entry : c.config.astServer) {
      if (entry.szAddress[0] != '\0' && entry.byMode <= 1) names.push_back({entry.szAddress});
    }
    return names;
  }

  std::unique_ptr<SimClock> clock_;
  pid_t ntpd_ = -1;
  pid_t net_ = -1;
};

TEST_P(NtpsecConfTest, NtpsecReadsEveryGeneratedLine) {
  const ConfCase& c = GetParam();
  ASSERT_EQ(Generate(c), 0);
  const std::string classic = ReadFile(NTP_CONF_FILE);
  if (c.without_addresses) {
    ASSERT_NE(classic.find(" mask no info\n"), std::string::npos) << classic;
  }

  net_ = MakeDeviceNetwork(Root());
  ASSERT_GT(net_, 0);
  ntpd_ = StartIn(net_, {Root() + "/orbapp/bin/ntpd", "-n", "-c/etc/ntp.conf"},
                  {"ORB_ROOT=" + Root(), "PATH=/usr/bin:/bin", "LC_ALL=C", "ORB_NET=ns"});
  ASSERT_GT(ntpd_, 0);
  const std::vector<std::vector<std::string>> associations = Associations(c);
  std::string peers;
  // ntpsec starts slowly in a sanitizer build on a busy host.
  const bool listed = WaitFor(clock(), 60, [&] {
    peers = NtpqIn(net_, "peers");
    for (const std::vector<std::string>& names : associations) {
      bool found = false;
      for (const std::string& name : names) found = found || peers.find(name + " ") != std::string::npos;
      if (!found) return false;
    }
    return true;
  });
  std::string log;
  ReadWholeFile(HostPath(kNtpdLog), &log);
  EXPECT_TRUE(listed) << peers << log;
  EXPECT_EQ(log.find("syntax error"), std::string::npos) << ReadFile(kNtpsecConf) << log;
  EXPECT_EQ(ReadFile(NTP_CONF_FILE), classic);
}

INSTANTIATE_TEST_SUITE_P(Configurations, NtpsecConfTest, ::testing::ValuesIn(kConfCases),
                         [](const ::testing::TestParamInfo<ConfCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace sim
