// Shared fixture of the hardware layer tests: a fresh simulated board with
// the I2C bus open, an empty I2C trace, and helpers to look at the log and
// at the bus messages.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "daemon/hw/hw_i2c.h"
#include "sim/board/fpga.h"
#include "sim/board/i2c_bus.h"
#include "sim/testing/sim_root.h"

namespace hwtest {

// Whether a host file (the daemon's log) holds the text; a missing file
// holds nothing.
inline bool FileHolds(const std::string& host_path, const std::string& text) {
  std::ifstream in(host_path);
  std::stringstream content;
  content << in.rdbuf();
  return content.str().find(text) != std::string::npos;
}

class HwTest : public sim::SimRootTest {
 protected:
  void SetUp() override {
    sim::SimRootTest::SetUp();
    ASSERT_EQ(OpenI2CBus(), 0);
    sim::ClearI2cTrace();
  }
  void TearDown() override {
    CloseI2CBus();
    sim::SimRootTest::TearDown();
  }

  // The FPGA answers only once it carries a configuration.
  void ConfigureFpga() {
    sim::FpgaVersionBlock version{};
    sim::ConfigureFpga(board(), version);
  }

  bool Logged(const std::string& text) const { return FileHolds(HostPath("/var/log/orb.log"), text); }

  // Write messages of the trace to one slave.
  static std::vector<std::vector<uint8_t>> WritesTo(uint16_t slave) {
    std::vector<std::vector<uint8_t>> writes;
    for (const auto& m : sim::I2cTrace()) {
      if (m.address == slave && !m.read) writes.push_back(m.bytes);
    }
    return writes;
  }
};

inline std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> out;
  for (int v : values) out.push_back(static_cast<uint8_t>(v));
  return out;
}

}  // namespace hwtest
