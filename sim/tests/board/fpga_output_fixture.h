// Fixture of the tests of the FPGA's second-aligned outputs: a board whose
// FPGA is configured, an ideal oscillator, the test thread in a virtual time
// that starts at a chosen instant, and the I2C bus open to write the output
// registers as the daemon does.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "sim/board/fpga.h"
#include "sim/board/fpga_image.h"
#include "sim/board/gpio.h"
#include "sim/clock/osc_presets.h"
#include "sim/clock/sim_clock.h"
#include "sim/tests/board/device_test_util.h"
#include "sim/world/virtual_time.h"

namespace sim {

class FpgaOutputFixture : public DeviceTest {
 protected:
  // Call from SetUp: virtual true time from start_true_ns on; `place` runs
  // after the oscillator is set (before the virtual time starts, so that the
  // jump to it integrates no wander) and may place the world and the clock.
  template <typename Place>
  void StartDevice(int64_t start_true_ns, Place place) {
    SetModules("orb_fpga\n");
    ASSERT_EQ(LayoutGpio(board()), 0);
    SimClock clock(board());
    clock.SetOscillator(FindOscPreset("ideal")->model);
    time_ = std::make_unique<VirtualTime>(start_true_ns, 1);
    part_ = std::make_unique<VirtualThread>(0);
    place(clock);
    ConfigureFpga(board(), kDefaultFpgaVersion);
    bus_ = Open("/dev/i2c-0");
    ASSERT_TRUE(bus_ != nullptr);
  }
  void TearDown() override {
    bus_.reset();
    part_.reset();
    time_.reset();
    DeviceTest::TearDown();
  }

  // Writes a register of `width` bytes, least significant first.
  void Write(uint16_t reg, uint32_t value, size_t width) {
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg)};
    for (size_t i = 0; i < width; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    ASSERT_EQ(I2cWrite(*bus_, kFpgaAddress, bytes), 1);
  }

  std::unique_ptr<VirtualTime> time_;
  std::unique_ptr<VirtualThread> part_;
  std::unique_ptr<Device> bus_;
};

}  // namespace sim
