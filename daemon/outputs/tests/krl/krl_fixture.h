// Fixture of the clock-line thread tests: the simulated board with a
// recording stand-in of the line driver behind the daemon's handles
// (every control message and telegram in order, the status the test sets),
// GPIO and analogue inputs laid out,
// a Shared data area of the test's own, the central European season in
// CET_SLOT and none in EMPTY_SLOT (dcf_fixture.h), supplies above 21 V, and
// a virtual time in which the test thread steps the line's state machine:
// every wait of a step passes at once (unless a test runs real threads).
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "daemon/config/configuration.h"
#include "daemon/core/device_handles.h"
#include "daemon/core/power.h"
#include "daemon/outputs/karuline.h"
#include "daemon/outputs/tests/dcf/dcf_fixture.h"
#include "daemon/services/switch_shared.h"
#include "platform/clock.h"
#include "platform/commands.h"
#include "platform/io.h"
#include "shared_data/config_data.h"
#include "shared_data/data_offsets.h"
#include "shared_data/tests/ipc_fixture.h"
#include "sim/board/device.h"
#include "sim/board/driver_devices.h"
#include "sim/board/gpio.h"
#include "sim/clock/clock_state.h"
#include "sim/root/sim_io.h"
#include "sim/testing/device_time.h"
#include "sim/world/virtual_time.h"

namespace krltest {

using dcftest::CET_SLOT;
using dcftest::EMPTY_SLOT;
using dcftest::Utc;
using Control = std::array<uint8_t, 3>;
using Telegram = std::vector<uint8_t>;

// What the stand-in driver was given and what its status read returns.
// Guarded by `mutex` where a line thread runs beside the test.
struct DriverLog {
  std::mutex mutex;
  std::vector<Control> controls;
  std::vector<Telegram> telegrams;
  uint8_t status[10] = {};
  bool failRead = false;
};

class FakeControl : public sim::Device {
 public:
  explicit FakeControl(std::shared_ptr<DriverLog> log) : log_(std::move(log)) {}
  ssize_t Write(const void* buf, size_t n) override {
    if (n != 3) return -1;
    const uint8_t* b = static_cast<const uint8_t*>(buf);
    std::lock_guard<std::mutex> lock(log_->mutex);
    log_->controls.push_back({b[0], b[1], b[2]});
    return 0;
  }

 private:
  std::shared_ptr<DriverLog> log_;
};

class FakeSignal : public sim::Device {
 public:
  explicit FakeSignal(std::shared_ptr<DriverLog> log) : log_(std::move(log)) {}
  ssize_t Write(const void* buf, size_t n) override {
    const uint8_t* b = static_cast<const uint8_t*>(buf);
    std::lock_guard<std::mutex> lock(log_->mutex);
    log_->telegrams.emplace_back(b, b + n);
    return static_cast<ssize_t>(n);
  }
  ssize_t Read(void* buf, size_t n) override {
    std::lock_guard<std::mutex> lock(log_->mutex);
    if (log_->failRead || n < sizeof log_->status) return -1;
    std::memcpy(buf, log_->status, sizeof log_->status);
    return static_cast<ssize_t>(sizeof log_->status);
  }

 private:
  std::shared_ptr<DriverLog> log_;
};

class KrlTest : public dcftest::DCFTest {
 protected:
  void SetUp() override {
    dcftest::DCFTest::SetUp();
    ASSERT_EQ(sim::LayoutGpio(board()), 0);
    ASSERT_EQ(sim::LayoutAdc(board()), 0);
    keys_.Begin();
    poConfigData = new CConfigData;
    ASSERT_TRUE(poConfigData->CreateConfigDataBuffer(true));
    nKRLControlDeviceHandle.store(sim::AdoptDevice(std::make_unique<FakeControl>(driver_)));
    nKRLSignalDeviceHandle.store(sim::AdoptDevice(std::make_unique<FakeSignal>(driver_)));
    ASSERT_GT(nKRLControlDeviceHandle.load(), 0);
    ASSERT_GT(nKRLSignalDeviceHandle.load(), 0);
    stPowerValues.fU1.store(24000.0f);
    stPowerValues.fU2.store(24000.0f);
    ResetSwitching();
    if (!realTime_) {
      time_ = std::make_unique<sim::VirtualTime>(sim::TrueNow(), 1);
      part_ = std::make_unique<sim::VirtualThread>(0);
    }
  }
  void TearDown() override {
    part_.reset();
    time_.reset();
    plat::Close(nKRLControlDeviceHandle.exchange(0));
    plat::Close(nKRLSignalDeviceHandle.exchange(0));
    delete poConfigData;
    poConfigData = nullptr;
    keys_.End();
    stPowerValues.fU1.store(0.0f);
    stPowerValues.fU2.store(0.0f);
    ResetSwitching();
    dcftest::DCFTest::TearDown();
  }
  static void ResetSwitching() {
    for (int line = 1; line <= 2; ++line) {
      ClearSwitchCMDFifo(&SwitchCmdFifo(line));
      SendSwitchTel(line).store(0);
      SendSignalFunct(line).store(0);
    }
    byNbrSignalFunct.store(0);
  }

  // Loads a configuration file with these sections and publishes both
  // lines' groups as the configuration thread does.
  void ConfigureLines(const std::string& sections) {
    Configure(sections);
    FillLineConfigData(1);
    FillLineConfigData(2);
  }
  static void SetDeviceTime(int64_t seconds, int64_t ns = 0) { ASSERT_TRUE(simtest::SetDeviceTime(seconds, ns)); }
  // The status the driver returns: bit cell, error flags, time stamp.
  void SetStatus(uint8_t bit, uint8_t errors, int64_t seconds, int64_t micros) {
    uint8_t* status = driver_->status;
    status[0] = bit;
    status[1] = errors;
    for (int i = 0; i < 4; ++i) {
      status[2 + i] = static_cast<uint8_t>(seconds >> (8 * i));
      status[6 + i] = static_cast<uint8_t>(micros >> (8 * i));
    }
  }
  Control LastControl() const {
    std::lock_guard<std::mutex> lock(driver_->mutex);
    return driver_->controls.empty() ? Control{} : driver_->controls.back();
  }
  size_t Controls() const {
    std::lock_guard<std::mutex> lock(driver_->mutex);
    return driver_->controls.size();
  }
  Telegram LastTelegram() const { return driver_->telegrams.empty() ? Telegram{} : driver_->telegrams.back(); }

  // Steps the line until `done` holds; false after `limit` steps.
  static bool StepUntil(tstKaruline& line, const std::function<bool()>& done, int limit = 200) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      KarulineStep(line);
    }
    return done();
  }
  static uint8_t Byte(int32_t offset) {
    uint8_t value = 0;
    poConfigData->GetConfigByte(offset, &value);
    return value;
  }
  static int32_t Long(int32_t offset) {
    int32_t value = 0;
    poConfigData->GetConfigLong(offset, &value);
    return value;
  }
  static uint16_t Word(int32_t offset) {
    uint16_t value = 0;
    poConfigData->GetConfigWord(offset, &value);
    return value;
  }

  std::shared_ptr<DriverLog> driver_ = std::make_shared<DriverLog>();
  // Set before SetUp by a test whose threads run in the host's time.
  bool realTime_ = false;

 private:
  shmtest::IpcKeys keys_;
  std::unique_ptr<sim::VirtualTime> time_;
  std::unique_ptr<sim::VirtualThread> part_;
};

}  // namespace krltest
