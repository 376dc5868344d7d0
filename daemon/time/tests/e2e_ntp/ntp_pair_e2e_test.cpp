// Two devices on one link (eth1 to eth1): A takes its time from its DCF77
// receiver and serves it; B takes it from A over NTP, as its source (type 3)
// or as the backup of a receiver that gives nothing (type 1). Both roots
// share one world, which runs twenty times as fast, so the device minutes
// of the NTP supervision and of the start counter pass in host seconds.
#include <signal.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "daemon/time/tests/e2e_ntp/ntp_e2e_fixture.h"
#include "shared_data/data_offsets.h"
#include "sim/receivers/receiver_settings.h"
#include "sim/world/world_binding.h"
#include "sim/world/world_state.h"

namespace e2e {
namespace {

constexpr int64_t kSec = 1000000000;
constexpr int64_t kMs = 1000000;
constexpr uint32_t kWorldSpeed = 20 * sim::kSpeedUnit;
constexpr uint32_t kTimeSet = 0x100;
constexpr uint32_t kSynchronised = 0x200;
constexpr uint32_t kNTPBackup = 0x800;
constexpr int kAlarmNoSysPeer = 19;
constexpr int kAlarmNTPBackup = 22;
constexpr int kSourceNTP = 3;
// Host seconds for a device's synchronisation by the receiver (four
// telegrams), then for B to follow over NTP.
constexpr int kSynchLimitSeconds = 90;
// 300 device seconds without a system peer, after A's ntpsec fell silent
// for long enough for B's to give it up.
constexpr int kAlarmLimitSeconds = 120;
// The start counter's 20 device minutes, then ntpdate.
constexpr int kBackupLimitSeconds = 240;
// A DCF77 receiver keeps A within some ms of UTC (its 5 ms delay and 1 ms
// RMS of jitter); B follows A within the delays of NTP in a world twenty
// times as fast.
constexpr int64_t kNearUtcNs = 20 * kMs;
// The first time from ntpdate is one exchange: half the difference of the
// host's delays on the way there and back, times twenty, goes into it (a
// loaded host has put 40 ms there). It must still be A's time.
constexpr int64_t kFirstTimeNs = 100 * kMs;

class NtpPairE2ETest : public NtpE2ETest {
 protected:
  // A and B joined over eth1, sharing A's world (sped up), A's receiver
  // switched on two minutes ago, B without a receiver asking A as NTP
  // server 1.
  void SetUpPair(const std::string& bSourceType) {
    a_ = &NewDevice();
    b_ = &NewDevice();
    ASSERT_TRUE(a_->ok() && b_->ok());
    std::string net;
    ASSERT_TRUE(a_->JoinAsPair(*b_, &net));
    serverAddress_ = net + ".2";
    ASSERT_TRUE(b_->SetSetting("timesource", "sourcetype", bSourceType));
    ASSERT_TRUE(b_->SetSetting("timesource1", "server", serverAddress_));
    ASSERT_TRUE(b_->SetSetting("timesource1", "minpoll", "1"));
    ASSERT_TRUE(b_->SetSetting("timesource1", "maxpoll", "1"));

    sim::WorldState world(sim::WorldPath(a_->Root()));
    ASSERT_TRUE(sim::SetWorldSpeed(world, kWorldSpeed));
    const int64_t now = world.TrueNow();
    ASSERT_EQ(sim::SetReceiver(a_->board(), 2, sim::DefaultReceiver(sim::ReceiverType::kDcf77, now - 120 * kSec)),
              0);
    ASSERT_EQ(sim::SetReceiver(b_->board(), 2, sim::DefaultReceiver(sim::ReceiverType::kNone, now)), 0);
  }
  std::string BothLogs() const { return "=== A\n" + a_->Logs() + "=== B\n" + b_->Logs(); }

  DeviceUnderTest* a_ = nullptr;
  DeviceUnderTest* b_ = nullptr;
  std::string serverAddress_;
};

TEST_F(NtpPairE2ETest, FollowsTheServerAndRaisesTheAlarmWhenItFallsSilent) {
  SetUpPair("3");
  ASSERT_FALSE(HasFatalFailure());
  // B starts once A serves its receiver's time, so that its first ntpdate
  // gets an answer: A's ntpsec has been restarted for the stratum 1 of the
  // device and has its reference clock (stratum 0) as system peer.
  ASSERT_TRUE(a_->Start());
  ASSERT_TRUE(WaitUntil(
      [&] {
        return a_->AreaByte(OFS_TINFO_STRATUM) == 1 && a_->AreaByte(OFS_TINFO_NTP_REACH) != 0 &&
               a_->AreaByte(OFS_TINFO_NTP_STRATUM) == 0;
      },
      kSynchLimitSeconds))
      << BothLogs();
  ASSERT_TRUE(b_->Start());
  ASSERT_TRUE(WaitUntil([&] { return (b_->OrbState() & kSynchronised) != 0 && b_->AreaByte(OFS_TINFO_STRATUM) < 16; },
                        kSynchLimitSeconds))
      << BothLogs();
  EXPECT_EQ(b_->AreaByte(OFS_TINFO_STRATUM), 2);  // A's stratum + 1
  EXPECT_EQ(b_->AreaByte(OFS_TINFO_SOURCETYPE), kSourceNTP);
  ASSERT_TRUE(WaitUntil([&] { return b_->NtpSource() == serverAddress_; }))
      << b_->AreaText(OFS_TINFO_NTP_SOURCE, 64) << "\n" << BothLogs();
  EXPECT_EQ(b_->AreaByte(OFS_TINFO_NTP_STRATUM), 1);

  EXPECT_NE(b_->AreaByte(OFS_TINFO_NTP_REACH), 0);
  EXPECT_NE(b_->AreaLong(OFS_TINFO_NTP_JITTER), 0);
  EXPECT_LE(std::abs(b_->AreaLong(OFS_TINFO_NTP_OFFSET)), kNearUtcNs / 1000);
  EXPECT_LE(std::llabs(b_->ClockOffset()), kNearUtcNs);
  std::string peers;
  EXPECT_TRUE(WaitUntil([&] {
    return b_->network().Exec(NtpqLine("-n -p"), &peers) == 0 && peers.find("\n*" + serverAddress_) != std::string::npos;
  }, kSynchLimitSeconds))
      << peers << BothLogs();

  // A's ntpsec stops answering: B's loses its system peer and, 300 device
  // seconds later, raises alarm 19.
  EXPECT_FALSE(b_->AlarmSet(kAlarmNoSysPeer));

  const std::vector<pid_t> server = a_->NtpsecPids();
  ASSERT_EQ(server.size(), 1u);
  ASSERT_EQ(::kill(server[0], SIGSTOP), 0);
  EXPECT_TRUE(WaitUntil([&] { return b_->AlarmSet(kAlarmNoSysPeer); }, kAlarmLimitSeconds)) << BothLogs();
  ::kill(server[0], SIGCONT);

}

TEST_F(NtpPairE2ETest, TakesTheFirstTimeFromNtpWhenTheReceiverGivesNone) {
  SetUpPair("1");
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(a_->Start());
  ASSERT_TRUE(b_->Start());

  ASSERT_TRUE(WaitUntil([&] { return b_->LogHolds("P_Time: First time NTP as backup"); }, kBackupLimitSeconds))
      << BothLogs();
  EXPECT_TRUE(WaitUntil([&] { return b_->AlarmSet(kAlarmNTPBackup); })) << BothLogs();

  EXPECT_TRUE(WaitUntil([&] { return (b_->OrbState() & (kNTPBackup | kTimeSet)) == (kNTPBackup | kTimeSet); }))
      << BothLogs();
  EXPECT_LE(std::llabs(b_->ClockOffset()), kFirstTimeNs) << BothLogs();
  EXPECT_EQ(b_->LogCount("P_Time: First time NTP as backup"), 1) << BothLogs();
}

}  // namespace
}  // namespace e2e
