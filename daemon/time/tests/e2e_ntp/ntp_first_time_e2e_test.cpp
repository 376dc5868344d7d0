// A device whose NTP server does not answer (yet) keeps trying it for its
// first time: each ntpdate waits out its time-outs, and meanwhile the time
// thread must not be taken for dead (the supervision would reboot the
// device). The world runs ten times as fast, so ntpdate's two seconds of
// the host's time are twenty of the device's, well beyond the 7.5 s after
// which the supervision gives a thread up.
#include <string>

#include "daemon/time/tests/e2e_ntp/ntp_e2e_fixture.h"
#include "sim/world/world_binding.h"
#include "sim/world/world_state.h"

namespace e2e {
namespace {

constexpr int kTries = 3;
constexpr int kTriesLimitSeconds = 60;

TEST_F(NtpE2ETest, StaysAliveWhileItsServerDoesNotAnswer) {
  DeviceUnderTest& device = NewDevice();
  ASSERT_TRUE(device.ok());
  ASSERT_TRUE(device.UpNetwork(DeviceNetwork::Eth1::kHost));
  // An address of its own network that nothing holds.
  const std::string silent = "198.18." + std::to_string(device.network().Number()) + ".3";
  ASSERT_TRUE(device.SetSetting("timesource", "sourcetype", "3"));
  ASSERT_TRUE(device.SetSetting("timesource1", "server", silent));
  sim::WorldState world(sim::WorldPath(device.Root()));
  ASSERT_TRUE(sim::SetWorldSpeed(world, 10 * sim::kSpeedUnit));
  ASSERT_TRUE(device.Start());
  ASSERT_TRUE(WaitUntil([&] { return device.LogCount("... SetFirstTimeNTP! " + silent) >= kTries; },
                        kTriesLimitSeconds))
      << device.Logs();
  EXPECT_FALSE(device.LogHolds("CheckThreadsRunning: P_Time dead")) << device.Logs();
  EXPECT_TRUE(device.daemon().Running());
}

}  // namespace
}  // namespace e2e
