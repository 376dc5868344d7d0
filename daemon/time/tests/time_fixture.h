// Fixture of the time thread's state tests: a simulated board with the
// driver's module loaded, both DCF inputs open, a Shared data area under
// keys of the test's own, no alarm set, and a thread state at the settings'
// defaults. Helpers build DCF input records and look at what was published.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "daemon/core/alarms.h"
#include "daemon/core/daemon_state.h"
#include "daemon/core/device_handles.h"
#include "daemon/hw/tests/hw_fixture.h"
#include "daemon/time/time_dcf_input.h"
#include "daemon/time/time_leap.h"
#include "daemon/time/time_sample.h"
#include "daemon/time/time_shared.h"
#include "daemon/time/time_state.h"
#include "platform/clock.h"
#include "platform/commands.h"
#include "platform/io.h"
#include "shared_data/config_data.h"
#include "shared_data/tests/ipc_fixture.h"
#include "sim/board/driver_devices.h"

namespace timetest {

// The values of one DCF input record.
struct Telegram {
  uint32_t system_s = 0;
  uint32_t system_us = 0;
  uint32_t received_s = 0;
  uint32_t received_us = 0;
  uint32_t last_good = 0;
  uint8_t satellites = 0;
  uint32_t leap = 0;
};

inline void PutLE(uint8_t* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

inline void EncodeTelegram(const Telegram& t, uint8_t (&record)[DCF_RECORD_SIZE]) {
  std::memset(record, 0, sizeof record);
  PutLE(record, t.system_s);
  PutLE(record + 4, t.system_us);
  PutLE(record + 8, t.received_s);
  PutLE(record + 12, t.received_us);
  PutLE(record + 16, t.last_good);
  record[24] = t.satellites;
  PutLE(record + 28, t.leap);
}

// A telegram whose received time is `offset_us` after the system time at
// the start of the second `system_s`.
inline Telegram TelegramOff(uint32_t system_s, int64_t offset_us) {
  Telegram t;
  t.system_s = system_s;
  t.system_us = 0;
  const int64_t received = static_cast<int64_t>(system_s) * 1000000 + offset_us;
  t.received_s = static_cast<uint32_t>(received / 1000000);
  t.received_us = static_cast<uint32_t>(received % 1000000);
  t.last_good = t.received_s;
  return t;
}

class TimeStateTest : public hwtest::HwTest {
 protected:
  void SetUp() override {
    hwtest::HwTest::SetUp();
    ConfigureFpga();
    ASSERT_EQ(plat::System("insmod /lib/modules/orb7710mod.ko"), 0);
    keys_ = std::make_unique<shmtest::IpcKeys>();
    keys_->Begin();
    poConfigData = new CConfigData;
    ASSERT_TRUE(poConfigData->CreateConfigDataBuffer(true));
    OpenInput(DCF1_IN_DEVICE, nDCF1DeviceHandle);
    OpenInput(DCF2_IN_DEVICE, nDCF2DeviceHandle);
    ResetShared();
    state_.stTime.byMaxStratum = 16;
    state_.stTime.lMaxOffTimeOK = 50000;
    state_.stTime.lOffPerStratum = 50;
    state_.stTime.lTOStratum = 24;
    state_.stTime.byRTCMode = 1;
  }
  void TearDown() override {
    for (auto* handle : {&nDCF1DeviceHandle, &nDCF2DeviceHandle}) {
      const int fd = handle->exchange(0);
      if (fd > 0) plat::Close(fd);
    }
    ResetShared();
    delete poConfigData;
    poConfigData = nullptr;
    keys_->End();
    hwtest::HwTest::TearDown();
  }

  static void ResetShared() {
    lORBState.store(0);
    lConfigChanged.store(0);
    ClearAllAlarms(stAlarm);
    ClearTimeSample(STRATUM_UNSYNCHRONISED);
    byStratumORB.store(16);
    byStratumSource.store(16);
    byStratumLink.store(16);
    bMasterOk.store(false);
    byLeapSec.store(0);
    SetLeapSettings(0, 0);
  }

  void Put(int input, const Telegram& t) {
    uint8_t record[DCF_RECORD_SIZE];
    EncodeTelegram(t, record);
    ASSERT_EQ(sim::PutDcfRecord(board(), input, record), 0);
  }
  sim::DcfInputState Input(int input) {
    return sim::ReadState<sim::DcfInputState>(board(), sim::DcfStateFile(input));
  }
  // The FPGA phase count of a synchronisation input (1 or 2) and its ready bit.
  void SetPhase(int input, uint32_t count) {
    uint8_t bytes[4];
    PutLE(bytes, count);
    ASSERT_EQ(sim::SetFpgaRegisters(board(), input == 1 ? 8 : 12, bytes, sizeof bytes), 0);
    sim::SetFpgaReadyBits(board(), static_cast<uint8_t>(input == 1 ? 0x1 : 0x2));
  }
  sim::TimeStepState Steps() { return sim::ReadState<sim::TimeStepState>(board(), sim::TimeStepState::kFile); }

  uint8_t AreaByte(int32_t offset) {
    uint8_t value = 0;
    poConfigData->GetConfigByte(offset, &value);
    return value;
  }
  int32_t AreaLong(int32_t offset) {
    int32_t value = 0;
    poConfigData->GetConfigLong(offset, &value);
    return value;
  }
  static bool Alarm(int n) { return IsAlarmSet(stAlarm, n); }
  static int64_t DeviceSeconds() {
    timespec ts{};
    plat::DeviceClock().Now(&ts);
    return static_cast<int64_t>(ts.tv_sec);
  }

  tstTimeState state_;

 private:
  void OpenInput(const char* path, std::atomic<int>& handle) {
    const int fd = plat::Open(path, O_RDWR);
    ASSERT_GT(fd, 0);
    handle.store(fd);
  }
  std::unique_ptr<shmtest::IpcKeys> keys_;
};

}  // namespace timetest
