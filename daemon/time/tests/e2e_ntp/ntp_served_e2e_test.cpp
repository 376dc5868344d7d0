// A device synchronised by its DCF77 receiver serves its time over NTP: from
// the host, ntpq lists the device's own reference clock as system peer, and
// a client's offset from the device is the device clock's offset from the
// world's UTC. A killed NTP daemon raises alarm 21 and is started again
// with a fresh configuration.
//
// The world runs at the host's pace and is not placed, so the world's UTC
// is the host's time and a client on the host's clock measures the device
// clock against UTC. The receiver counts as switched on two minutes ago, so
// its first complete telegram comes at the next full minute.
#include <signal.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "daemon/time/tests/e2e_ntp/ntp_e2e_fixture.h"
#include "shared_data/data_offsets.h"
#include "sim/ntp/ntpdig_result.h"
#include "sim/ntp/ntpsec_paths.h"
#include "sim/receivers/receiver_settings.h"
#include "sim/world/world_binding.h"
#include "sim/world/world_state.h"

namespace e2e {
namespace {

constexpr int64_t kSec = 1000000000;
constexpr int64_t kMs = 1000000;
constexpr uint32_t kSynchronised = 0x200;
constexpr int kAlarmNTPFailed = 21;
// First telegram within a minute, three more until the regulation runs.
constexpr int kSynchLimitSeconds = 330;
// A status query every 30 s, a restart of ntpsec for the new stratum.
constexpr int kNTPLimitSeconds = 120;
// The own clock's name in the published NTP source (the installed
// language file's).
constexpr const char* kOwnClockText = "Antenna";
// Ends the generated part of "/etc/ntp.conf" in the test: gone once the
// daemon writes the configuration again.
constexpr const char* kStaleLine = "# left from before the restart\n";

class NtpServedE2ETest : public NtpE2ETest {
 protected:
  static void SwitchReceiverOnBefore(DeviceUnderTest& device, int64_t span_ns) {
    const int64_t now = sim::WorldState(sim::WorldPath(device.Root())).TrueNow();
    ASSERT_EQ(sim::SetReceiver(device.board(), 2, sim::DefaultReceiver(sim::ReceiverType::kDcf77, now - span_ns)),
              0);
  }
};

TEST_F(NtpServedE2ETest, ServesTheReceiverTimeAndRestartsAKilledNtpDaemon) {
  DeviceUnderTest& a = NewDevice();
  ASSERT_TRUE(a.ok());
  ASSERT_TRUE(a.UpNetwork(DeviceNetwork::Eth1::kHost));
  // Status queries from the device's own networks (the host end of eth0).
  ASSERT_TRUE(a.SetSetting("ntp_auth", "accesscontrol", "1"));
  SwitchReceiverOnBefore(a, 120 * kSec);
  ASSERT_TRUE(a.Start());
  ASSERT_TRUE(WaitUntil([&] { return (a.OrbState() & kSynchronised) != 0; }, kSynchLimitSeconds)) << a.Logs();
  ASSERT_TRUE(WaitUntil([&] { return a.NtpSource() == kOwnClockText; },
                        kNTPLimitSeconds))
      << "NTP source: '" << a.AreaText(OFS_TINFO_NTP_SOURCE, 64) << "'\n" << a.Logs();
  EXPECT_NE(a.AreaByte(OFS_TINFO_NTP_REACH), 0);
  EXPECT_EQ(a.AreaByte(OFS_TINFO_NTP_STRATUM), 0);  // the reference clock below the device's stratum 1

  // From the host: the device's own reference clock is the system peer.
  const std::string address = a.network().DeviceAddress(0);
  std::string peers;
  ASSERT_EQ(RunOnHost(NtpqLine("-n -p " + address), &peers), 0) << peers;
  const size_t sysPeer = peers.find("\n*SHM(0) ");  // ntpsec's name of the shared-memory clock
  ASSERT_NE(sysPeer, std::string::npos) << peers;
  EXPECT_NE(peers.substr(sysPeer, peers.find('\n', sysPeer + 1) - sysPeer).find(" .ORB. "), std::string::npos)
      << peers;

  // A client on the host's clock, in the device's network and unable to set
  // any clock, measures the device against UTC.
  std::string measured;
  ASSERT_EQ(a.network().Exec("setpriv --bounding-set -sys_time -- " + ShellQuoted(sim::NtpsecPython()) + " " +
                                 ShellQuoted(sim::NtpsecNtpdig()) + " -j -t 2 " + address,
                             &measured),
            0)
      << measured;
  const int64_t deviceMinusUtc = a.ClockOffset();
  int64_t serverMinusClient = 0;
  ASSERT_TRUE(sim::NtpdigOffset(measured, &serverMinusClient)) << measured;
  EXPECT_LE(std::llabs(serverMinusClient - deviceMinusUtc), 1 * kMs)
      << "ntpdig " << serverMinusClient << " ns, device - UTC " << deviceMinusUtc << " ns";

  // The NTP daemon dies: alarm 21, a start with a configuration written anew,
  // and the alarm clears with the next status query.
  std::string conf = a.File("/etc/ntp.conf");
  ASSERT_NE(conf.find("ORB generated config file"), std::string::npos) << conf;
  ASSERT_TRUE(a.WriteFile("/etc/ntp.conf", conf + kStaleLine));
  const std::vector<pid_t> killed = a.NtpsecPids();
  ASSERT_EQ(killed.size(), 1u);
  ::kill(killed[0], SIGKILL);
  ASSERT_TRUE(WaitUntil([&] { return a.AlarmSet(kAlarmNTPFailed); })) << a.Logs();
  EXPECT_TRUE(a.LogHolds("P_Time: NTP failed"));
  ASSERT_TRUE(WaitUntil([&] { return !a.AlarmSet(kAlarmNTPFailed); }, kNTPLimitSeconds)) << a.Logs();
  EXPECT_TRUE(a.FileHolds("/var/log/orberror.log", "Alarm 21 clear:")) << a.File("/var/log/orberror.log");
  const std::vector<pid_t> restarted = a.NtpsecPids();
  ASSERT_EQ(restarted.size(), 1u);
  EXPECT_NE(restarted[0], killed[0]);
  conf = a.File("/etc/ntp.conf");
  EXPECT_EQ(conf.find(kStaleLine), std::string::npos) << conf;
  EXPECT_NE(conf.find("server 127.127.250.0 maxpoll 1 prefer"), std::string::npos) << conf;
}

}  // namespace
}  // namespace e2e
