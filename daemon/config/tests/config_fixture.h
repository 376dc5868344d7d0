// Test fixture of the configuration schema: a fresh simulated device root
// with a password file, a Shared data area under keys of the test's own,
// and the ORB variant selected.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "shared_data/tests/ipc_fixture.h"
#include "sim/testing/sim_root.h"

class CConfigData;

namespace cfgtest {


class ConfigTest : public sim::SimRootTest {
 protected:
  ConfigTest();
  ~ConfigTest() override;
  void SetUp() override;
  void TearDown() override;

  // Writes the configuration file and opens it as the configuration ini.
  void LoadConfig(const std::string& text);
  // Closes and opens the configuration file again.
  void ReloadConfig();
  std::string ConfigText() const;

  CConfigData& Area();
  uint8_t Byte(int32_t offset);
  uint16_t Word(int32_t offset);
  uint32_t Long(int32_t offset);
  std::string Text(int32_t offset, int32_t length);
  std::string Bytes(int32_t offset, int32_t length);

 private:
  std::unique_ptr<shmtest::IpcKeys> keys_;
};

// A password file of a device, with the login users "orb" and "lyr" whose
// hashes were made from `password` with the salt "$6$factory$".
std::string DevicePasswd(const char* password);

}  // namespace cfgtest
