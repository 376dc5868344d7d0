// Fixture of the SINEC H1 output's tests: a device root with the
// installation data (season tables), the main module loaded so that
// "/dev/sinec" opens, and a virtual time in which the test thread steps the
// state machine: every wait of a step passes at once, so a test walks through
// minutes of device time at chosen instants.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "daemon/config/config_file.h"
#include "daemon/core/alarms.h"
#include "daemon/core/control_state.h"
#include "daemon/core/daemon_state.h"
#include "daemon/core/feature_set.h"
#include "daemon/outputs/sinec_driver.h"
#include "daemon/outputs/sinec_machine.h"
#include "daemon/core/sinec_state.h"
#include "install/install_data.h"
#include "platform/clock.h"
#include "platform/commands.h"
#include "platform/io.h"
#include "sim/board/board_state.h"
#include "sim/board/driver_devices.h"
#include "sim/clock/clock_state.h"
#include "sim/testing/device_time.h"
#include "sim/testing/sim_root.h"
#include "sim/world/virtual_time.h"
#include "src/orb_util/season_table.h"

namespace sinectest {

constexpr int64_t kNs = 1000000000;
// 2027-01-15T12:00:00Z (winter) and 2027-07-15T12:00:00Z (summer).
constexpr int64_t kWinter = 1800014400;
constexpr int64_t kSummer = 1815652800;

// The daemon's words the output reads and writes, as at start.
inline void ResetSinecGlobals() {
  lORBState.store(0);
  lConfigChanged.store(0);
  ClearAllAlarms(stAlarm);
  bySINECState.store(0);
  nLink0State.store(-1);
  nLink1State.store(-1);
}

class SinecTest : public sim::SimRootTest {
 protected:
  void SetUp() override {
    sim::SimRootTest::SetUp();
    ASSERT_EQ(install::InstallDeviceData(Root()), 0);
    ASSERT_EQ(InitSeason("/etc/krsn.tbl", "/etc/usersn.tbl"), 1);
    ASSERT_EQ(plat::System("insmod /lib/modules/orb7710mod.ko"), 0);
    lProdORBFeatureSet = PROD_FEATURE_BASE | PROD_FEATURE_ORB;
    Reset();
    m_.nFd = plat::Open(SINEC_DEVICE, O_RDWR);
    ASSERT_GT(m_.nFd, 0);
    time_ = std::make_unique<sim::VirtualTime>(sim::TrueNow(), 1);
    part_ = std::make_unique<sim::VirtualThread>(0);
  }
  void TearDown() override {
    part_.reset();
    time_.reset();
    if (m_.nFd > 0) plat::Close(m_.nFd);
    CloseConfigFile();
    Reset();
    lProdORBFeatureSet = 0;
    sim::SimRootTest::TearDown();
  }
  static void Reset() { ResetSinecGlobals(); }

  // Configuration "SINEC" in the file, loaded as at start.
  void Configure(int mode, int season, int mask) {
    WriteFile(ORB_CONFIG_FILE, "[SINEC]\nSinecMode=" + std::to_string(mode) + "\nSinecSeason=" +
                                   std::to_string(season) + "\nSinecInterface=" + std::to_string(mask) +
                                   "\n");
    CloseConfigFile();
    ASSERT_EQ(OpenConfigFile(), 0);
  }
  // The season of the time-zone entry named (first match).
  static int Season(const char* name) {
    char text[SEASON_NAME_LEN + 1];
    for (unsigned n = 0; n < 100; ++n) {
      if (GetSeasonName(n, text, sizeof text) == 0 && std::strstr(text, name) != nullptr) return static_cast<int>(n);
    }
    return -1;
  }
  // Device time set to `seconds` + `ns`.
  static void SetDeviceTime(int64_t seconds, int64_t ns = 0) { ASSERT_TRUE(simtest::SetDeviceTime(seconds, ns)); }
  static int64_t DeviceNs() { return simtest::DeviceNs(); }
  static int64_t MonoNs() { return simtest::MonoNs(); }

  // Steps until `done` holds (true) or `limit_ns` of time have passed (false).
  bool StepUntil(const std::function<bool()>& done, int64_t limit_ns) {
    return simtest::StepUntil(done, limit_ns, [this] { SinecStep(m_); });
  }
  // Steps for `span_ns` of time.
  void StepFor(int64_t span_ns) {
    const int64_t end = MonoNs() + span_ns;
    while (MonoNs() < end) SinecStep(m_);
  }
  // Steps until the machine is in `state`.
  bool StepTo(eSinecStep state, int64_t limit_ns = 10 * kNs) {
    return StepUntil([&] { return m_.eState == state; }, limit_ns);
  }
  // Configured, time set, with a role: steps to the role's state.
  void Begin(uint32_t role_bit, eSinecStep state) {
    SetORBState(ORB_STATE_CONFIGURED | ORB_STATE_TIME_SET | role_bit);
    ASSERT_TRUE(StepTo(state));
  }

  sim::SinecState Driver() { return sim::ReadState<sim::SinecState>(board(), sim::SinecState::kFile); }
  void Telegram() {
    const uint8_t tele[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(sim::PutSinecTelegram(board(), tele, sizeof tele), 0);
  }
  static bool Alarm(int n) { return IsAlarmSet(stAlarm, n); }

  tstSinecMachine m_;

 private:
  std::unique_ptr<sim::VirtualTime> time_;
  std::unique_ptr<sim::VirtualThread> part_;
};

}  // namespace sinectest
