// Fixture of the end-to-end tests of the timekeeping and the outputs: the
// daemon on a fresh simulated device whose world runs faster than the host's
// clock and whose DCF77 receiver gives it its time; the test edits the
// configuration before the start and follows the world's UTC.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "daemon/core/tests/conf_edit.h"
#include "daemon/core/tests/daemon_process.h"
#include "sim/clock/clock_state.h"
#include "sim/ntp/install_programs.h"
#include "sim/receivers/receiver_settings.h"
#include "sim/world/world_binding.h"
#include "sim/world/world_state.h"

namespace e2e {

class ReceiverDeviceTest : public DaemonTest {
 protected:
  static constexpr int64_t kSec = sim::kNsPerSec;

  // Sets a key of a section of the configuration file (added when missing).
  void SetKey(const std::string& section, const std::string& key, const std::string& value) {
    std::string conf = DeviceFile("/etc/orb7710.conf");
    ASSERT_TRUE(SetConfKey(conf, section, key, value)) << section;
    WriteFile("/etc/orb7710.conf", conf);
  }
  // Speeds the world up, places it at utc_s - 0.5 s and switches a fresh
  // DCF77 receiver on. The device's NTP daemon is there as a delivered
  // device has it (it stays idle: the device shares the host's network).
  void StartWorldBefore(int64_t utc_s, uint32_t speed = 10 * sim::kSpeedUnit) {
    ASSERT_EQ(sim::InstallNtpPrograms(Root()), 0);
    sim::WorldState world(sim::WorldPath(Root()));
    ASSERT_TRUE(sim::SetWorldSpeed(world, speed));
    sim::PlaceWorld(world, utc_s * kSec - kSec / 2);
    ASSERT_EQ(sim::SetReceiver(board(), 2, sim::DefaultReceiver(sim::ReceiverType::kDcf77, world.TrueNow())), 0);
  }
  // The world's UTC (read without the device clock, whose state the daemon
  // changes meanwhile).
  int64_t WorldUtcNs() {
    sim::WorldState world(sim::WorldPath(Root()));
    return world.TrueNow() + world.Load().placement_ns;
  }
  bool WaitForUtc(int64_t utc_s, int limit_seconds = kWaitLimitSeconds) {
    return WaitUntil([&] { return WorldUtcNs() >= utc_s * kSec; }, limit_seconds);
  }
};

}  // namespace e2e
