// Fixture of the switching thread's tests: a device root with the
// installation data (season tables), a Shared data area under keys of the
// test's own, the settings "SWITCH" and a program file, and a virtual time
// in which the test steps the machine to chosen minutes of device time.
#pragma once

#include <gtest/gtest.h>
#include <sys/time.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "daemon/config/config_file.h"
#include "daemon/core/alarms.h"
#include "daemon/core/control_state.h"
#include "daemon/core/daemon_state.h"
#include "daemon/core/feature_set.h"
#include "daemon/services/switch_machine.h"
#include "daemon/services/tests/switch/prog_builder.h"
#include "install/install_data.h"
#include "platform/clock.h"
#include "shared_data/config_data.h"
#include "shared_data/data_offsets.h"
#include "shared_data/tests/ipc_fixture.h"
#include "sim/clock/clock_state.h"
#include "sim/receivers/civil_time.h"
#include "sim/testing/device_time.h"
#include "sim/testing/sim_root.h"
#include "sim/world/virtual_time.h"
#include "src/orb_util/season_table.h"

namespace switchtest {

constexpr int64_t kNs = 1000000000;
constexpr int kCentralEurope = 30;

inline void ResetSwitchGlobals() {
  lORBState.store(0);
  lConfigChanged.store(0);
  ClearAllAlarms(stAlarm);
  byAlarmIn.store(0);
  ClearSwitchFifos();
  StoreChannelSet(stChannelStateNext, std::array<uint8_t, CHANNEL_SET_LEN>{}.data());
  for (tstSignalEntry& e : astSignalTableNext) e.byChannel.store(0), e.bySeconds.store(0);
  for (auto* counter : {&byNbrSignalFunct, &bySendSwitchTel1, &bySendSwitchTel2, &bySendSignalFunct1,
                        &bySendSignalFunct2}) {
    counter->store(0);
  }
}

// A date and time as UTC seconds.
inline int64_t Utc(int year, int month, int day, int hour, int minute) {
  return sim::UtcSecondsOf(year, month, day, hour, minute, 0);
}

class SwitchTest : public sim::SimRootTest {
 protected:
  void SetUp() override {
    sim::SimRootTest::SetUp();
    ASSERT_EQ(install::InstallDeviceData(Root()), 0);
    ASSERT_EQ(InitSeason("/etc/krsn.tbl", "/etc/usersn.tbl"), 1);
    keys_ = std::make_unique<shmtest::IpcKeys>();
    keys_->Begin();
    poConfigData = new CConfigData;
    ASSERT_TRUE(poConfigData->CreateConfigDataBuffer(true));
    ResetSwitchGlobals();
    lProdORBFeatureSet = PROD_FEATURE_BASE | PROD_FEATURE_ORB;
    m_ = std::make_unique<tstSwitchMachine>();
    time_ = std::make_unique<sim::VirtualTime>(sim::TrueNow(), 1);
    part_ = std::make_unique<sim::VirtualThread>(0);
  }
  void TearDown() override {
    part_.reset();
    time_.reset();
    m_.reset();
    CloseConfigFile();
    ResetSwitchGlobals();
    lProdORBFeatureSet = 0;
    delete poConfigData;
    poConfigData = nullptr;
    keys_->End();
    sim::SimRootTest::TearDown();
  }

  // Settings "SWITCH" (program file "test.prg" unless `file` says otherwise)
  // with further lines, loaded as at start.
  void Configure(const std::string& lines = "", const std::string& file = "test.prg",
                 int season = kCentralEurope) {
    WriteFile(ORB_CONFIG_FILE, "[SWITCH]\nSwitch_Season=" + std::to_string(season) + "\nProgFile=" + file + "\n" +
                                   lines);
    CloseConfigFile();
    ASSERT_EQ(OpenConfigFile(), 0);
  }
  void Program(const ProgBuilder& builder) { WriteFile("/var/local/orb/test.prg", builder.Build()); }

  // Configured and time set at `utc`: steps until the machine waits for a
  // minute.
  void Begin(int64_t utc) {
    SetDeviceTime(utc);
    SetORBState(ORB_STATE_CONFIGURED | ORB_STATE_TIME_SET);
    ASSERT_TRUE(StepUntil([&] { return m_->eState == SWITCH_MINUTE; }, 5 * kNs));
  }
  // The UTC instant of a local time of the configured season.
  static int64_t Local(int year, int month, int day, int hour, int minute) {
    const int64_t guess = Utc(year, month, day, hour, minute);
    int32_t offset = 0;
    timeval tv{static_cast<time_t>(guess), 0};
    EXPECT_EQ(GetSeasonOffset(kCentralEurope, tv, offset) >= 0, true);
    return guess - offset;
  }
  // Runs the minute mark of the minute beginning at `utc` (taken from just
  // before it) and the evaluation of the minute after it.
  void Mark(int64_t utc) {
    if (m_->llMinuteDone == utc / 60) return;
    SetDeviceTime(utc - 1, kNs / 2);
    ASSERT_TRUE(StepUntil([&] { return m_->llMinuteDone == utc / 60 && m_->eState == SWITCH_REST; }, 5 * kNs))
        << "minute " << utc;
  }
  // The channel set published for the minute beginning at `utc`.
  std::array<uint8_t, CHANNEL_SET_LEN> StateAt(int64_t utc) {
    Mark(utc - 60);
    Mark(utc);
    return Published(OFS_SWITCH_STATE);
  }
  bool OnAt(int64_t utc, int channel) { return CheckChannel(StateAt(utc).data(), channel); }

  static std::array<uint8_t, CHANNEL_SET_LEN> Published(int32_t offset) {
    std::array<uint8_t, CHANNEL_SET_LEN> set{};
    poConfigData->GetConfigData(offset, set.data(), CHANNEL_SET_LEN);
    return set;
  }
  static uint8_t AreaByte(int32_t offset) {
    uint8_t value = 0;
    poConfigData->GetConfigByte(offset, &value);
    return value;
  }
  static std::array<uint8_t, CHANNEL_SET_LEN> Next() {
    std::array<uint8_t, CHANNEL_SET_LEN> set{};
    LoadChannelSet(stChannelStateNext, set.data());
    return set;
  }
  // The commands queued in a FIFO, emptying it.
  static std::vector<std::pair<int, int>> Drain(tSwitchCMDFifo* fifo) {
    std::vector<std::pair<int, int>> out;
    tSwitchCMD cmd{};
    while (ReadSwitchCMD(fifo, &cmd)) out.emplace_back(cmd.byCommand, cmd.byChannel);
    return out;
  }

  static void SetDeviceTime(int64_t seconds, int64_t ns = 0) { ASSERT_TRUE(simtest::SetDeviceTime(seconds, ns)); }
  static int64_t DeviceNs() { return simtest::DeviceNs(); }
  static int64_t MonoNs() { return simtest::MonoNs(); }
  // Steps until `done` holds (true) or `limit_ns` of time have passed (false).
  bool StepUntil(const std::function<bool()>& done, int64_t limit_ns) {
    return simtest::StepUntil(done, limit_ns, [this] { SwitchStep(*m_); });
  }
  void StepFor(int64_t span_ns) {
    const int64_t end = MonoNs() + span_ns;
    while (MonoNs() < end) SwitchStep(*m_);
  }
  static bool Alarm(int n) { return IsAlarmSet(stAlarm, n); }

  std::unique_ptr<tstSwitchMachine> m_;

 private:
  std::unique_ptr<shmtest::IpcKeys> keys_;
  std::unique_ptr<sim::VirtualTime> time_;
  std::unique_ptr<sim::VirtualThread> part_;
};

}  // namespace switchtest
