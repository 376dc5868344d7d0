/*
 * Sets up the test fixture in a fixed order: the simulated root, IPC keys of the test's own, the
 * ORB feature set, identical live and default password files, and a newly created Shared data area
 * in the global poConfigData. TearDown undoes these in reverse order, closing the configuration
 * file before it deletes the area and clears the global pointer and the feature set. The value
 * helpers read the area by offset into a variable that starts at 0.
 */
#include "daemon/config/tests/config_fixture.h"

#include <crypt.h>

#include "daemon/config/configuration.h"
#include "daemon/core/feature_set.h"
#include "shared_data/config_data.h"
#include "shared_data/tests/ipc_fixture.h"

namespace cfgtest {

// The root line and the service lines are fixed text. The "orb" and "lyr" lines both carry the one
// hash that crypt computes from `password` with the fixed salt.
std::string DevicePasswd(const char* password) {
  const std::string hash = crypt(password, "$6$factory$");
  std::string text =
      "root:$6$rootsalt$Zl5f2H3y0h9o2m7QnB1eVwWc0pXc1dJ3Qe9hM4Ck1QmPz6oQH8bZ7pG3sQ0x:0:0:root:/root:/bin/sh\n"
      "daemon:*:1:1:daemon:/usr/sbin:/bin/false\n"
      "bin:*:2:2:bin:/bin:/bin/false\n"
      "sys:*:3:3:sys:/dev:/bin/false\n"
      "sync:*:4:100:sync:/bin:/bin/sync\n"
      "mail:*:8:8:mail:/var/spool/mail:/bin/false\n"
      "www-data:*:33:33:www-data:/var/www:/bin/false\n"
      "operator:*:37:37:Operator:/var:/bin/false\n"
      "nobody:*:99:99:nobody:/home:/bin/false\n"
      "ftp:*:100:100:ftp user:/var/ftp:/bin/false\n";
  text += "orb:" + hash + ":500:500:time server operator:/home/orb:/orbapp/bin/orb7710menu\n";
  text += "lyr:" + hash + ":501:500:time server operator:/home/lyr:/orbapp/bin/orb7710menu\n";
  return text;
}

ConfigTest::ConfigTest() = default;
ConfigTest::~ConfigTest() = default;

void ConfigTest::SetUp() {
  sim::SimRootTest::SetUp();
  // Stops here when the base SetUp has already failed, so nothing is built on a missing root.
  if (HasFatalFailure()) return;
  keys_ = std::make_unique<shmtest::IpcKeys>();
  keys_->Begin();
  // TearDown sets this global back to 0, so the next test does not inherit the variant.
  lProdORBFeatureSet = PROD_FEATURE_BASE | PROD_FEATURE_ORB;
  const std::string passwd = DevicePasswd("karutime");
  WriteFile("/etc/passwd", passwd);
  WriteFile("/etc/passwd.default", passwd);
  poConfigData = new CConfigData;
  ASSERT_TRUE(poConfigData->CreateConfigDataBuffer(true));
}

void ConfigTest::TearDown() {
  CloseConfigFile();
  delete poConfigData;
  poConfigData = nullptr;
  lProdORBFeatureSet = 0;
  if (keys_) keys_->End();
  sim::SimRootTest::TearDown();
}

// The ASSERT returns only from this helper: a test that calls it keeps running unless it checks
// HasFatalFailure itself.
void ConfigTest::LoadConfig(const std::string& text) {
  WriteFile(ORB_CONFIG_FILE, text);
  ASSERT_EQ(OpenConfigFile(), 0);
}

void ConfigTest::ReloadConfig() {
  CloseConfigFile();
  ASSERT_EQ(OpenConfigFile(), 0);
}

std::string ConfigTest::ConfigText() const { return ReadFile(ORB_CONFIG_FILE); }

CConfigData& ConfigTest::Area() { return *poConfigData; }

uint8_t ConfigTest::Byte(int32_t offset) {
  uint8_t value = 0;
  Area().GetConfigByte(offset, &value);
  return value;
}

uint16_t ConfigTest::Word(int32_t offset) {
  uint16_t value = 0;
  Area().GetConfigWord(offset, &value);
  return value;
}

uint32_t ConfigTest::Long(int32_t offset) {
  uint32_t value = 0;
  Area().GetConfigLong(offset, &value);
  return value;
}

// The buffer is one byte longer than the field and zero-filled, so the text is always terminated.
// Returning c_str() cuts it at the first NUL. Bytes, by contrast, keeps all `length` bytes, NULs
// included.
std::string ConfigTest::Text(int32_t offset, int32_t length) {
  std::string text(static_cast<size_t>(length) + 1, '\0');
  Area().GetConfigString(offset, &text[0], length);
  return text.c_str();
}

std::string ConfigTest::Bytes(int32_t offset, int32_t length) {
  std::string bytes(static_cast<size_t>(length), '\0');
  Area().GetConfigData(offset, &bytes[0], length);
  return bytes;
}

}  // namespace cfgtest
