// Fixture of the clock-line tests: the main module's line devices opened as
// the daemon opens them, an ideal oscillator, the device clock 250 ms ahead
// of the true time, and the test thread in a virtual time that starts on a
// whole true second, so that control messages and telegrams go out at
// chosen instants.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

#include "sim/board/driver_devices.h"
#include "sim/clock/osc_presets.h"
#include "sim/clock/sim_clock.h"
#include "sim/lines/line_driver.h"
#include "sim/lines/line_setup.h"
#include "sim/tests/board/device_test_util.h"
#include "sim/tests/lines/krl_test_coder.h"
#include "sim/world/virtual_time.h"

namespace sim {

constexpr int64_t kMs = 1000000;
constexpr int64_t kLineStart = int64_t{1783425600} * kNsPerSec;  // true time 2026-07-07T12:00:00Z
constexpr int64_t kDeviceAhead = 250 * kMs;                     // device clock - true time

class LineFixture : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    SetModules("orb7710mod\n");
    MakeNode("/dev/orb_7710_7");
    MakeNode("/dev/orb_7710_8");
    SimClock clock(board());
    clock.SetOscillator(FindOscPreset("ideal")->model);
    time_ = std::make_unique<VirtualTime>(kLineStart, 1);
    part_ = std::make_unique<VirtualThread>(0);
    clock.SetOffsetFromTrue(kDeviceAhead);
    control_ = Open("/dev/orb_7710_7", O_WRONLY);
    signal_ = Open("/dev/orb_7710_8");
    ASSERT_TRUE(control_ && signal_);
  }
  void TearDown() override {
    control_.reset();
    signal_.reset();
    part_.reset();
    time_.reset();
    DeviceTest::TearDown();
  }

  // Lets the true time run to kLineStart + ms.
  void At(int64_t ms) {
    const int64_t target = kLineStart + ms * kMs;
    ASSERT_GE(target, TrueNow());
    SleepTrue(target - TrueNow());
  }
  void Control(int line, int command, int parameter = 50) {
    const uint8_t message[3] = {static_cast<uint8_t>(line), static_cast<uint8_t>(command),
                                static_cast<uint8_t>(parameter)};
    ASSERT_EQ(control_->Write(message, sizeof message), 0);
  }
  void Send(int line, const KrlBytes& message) {
    const KrlCellArray cells = TestKrlCells(message);
    uint8_t telegram[13] = {static_cast<uint8_t>(line)};
    std::memcpy(telegram + 1, cells.data(), 12);
    ASSERT_EQ(signal_->Write(telegram, sizeof telegram), 13);
  }
  void SendCells(int line, const KrlCellArray& cells) {
    uint8_t telegram[13] = {static_cast<uint8_t>(line)};
    std::memcpy(telegram + 1, cells.data(), 12);
    ASSERT_EQ(signal_->Write(telegram, sizeof telegram), 13);
  }
  std::array<uint8_t, 10> Status() {
    std::array<uint8_t, 10> status{};
    EXPECT_EQ(signal_->Read(status.data(), status.size()), 10);
    return status;
  }
  LineRecord Line(int line) {
    LineRecord record{};
    int64_t now = 0;
    EXPECT_TRUE(LoadLine(board(), line, &record, &now));
    return record;
  }
  void PutClocks(int line, LineClockKind kind, uint32_t count, uint16_t step_half_s = 120, uint32_t dial_s = 43200) {
    LineClocks clocks;
    clocks.kind = kind;
    clocks.count = count;
    clocks.step_half_s = step_half_s;
    clocks.dial_s = dial_s;
    ASSERT_EQ(SetLineClocks(board(), line, clocks), 0);
  }

  std::unique_ptr<VirtualTime> time_;
  std::unique_ptr<VirtualThread> part_;
  std::unique_ptr<Device> control_;
  std::unique_ptr<Device> signal_;
};

}  // namespace sim
