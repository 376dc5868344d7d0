// Test fixture of the configuration thread: a device root with the factory
// configuration and the device's scripts, the configuration published into
// a Shared data area of the test's own, and the thread's local state, so
// that the tests can run single passes of the request processing and
// single USB checks.
#pragma once

#include <cstdint>
#include <string>

#include "daemon/config/configure_thread.h"
#include "daemon/config/tests/config_fixture.h"

namespace cfgtest {

class ConfigureTest : public ConfigTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // One pass of the request processing (step 2 of the cycle).
  void Pass();

  void SetByte(int32_t offset, uint8_t value);
  void SetText(int32_t offset, const std::string& text, int32_t length);

  std::string Log() const;
  // Position of a text in the log (npos when missing).
  size_t LogPos(const std::string& text) const;
  // The commands the device ran, one per line.
  std::string Journal();

  tstConfigureState state_;
};

}  // namespace cfgtest
