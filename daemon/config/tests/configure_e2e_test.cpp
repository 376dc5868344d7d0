// The configuration thread inside the running daemon: another process
// changes a group through the Shared data area, as the menu program does.
#include <signal.h>

#include <gtest/gtest.h>

#include <string>

#include "daemon/core/tests/daemon_process.h"
#include "shared_data/config_data.h"
#include "shared_data/data_offsets.h"

namespace e2e {
namespace {

using ConfigureE2ETest = DaemonTest;

uint8_t AreaByte(CConfigData* area, int32_t offset) {
  uint8_t value = 0;
  area->GetConfigByte(offset, &value);
  return value;
}

// The value of a key of the configuration file (keys are stored in lower
// case; "" when missing).
std::string FileValue(const std::string& text, const std::string& key) {
  const std::string line = "\n" + key + "=";
  const size_t pos = text.find(line);
  if (pos == std::string::npos) return "";
  const size_t begin = pos + line.size();
  return text.substr(begin, text.find('\n', begin) - begin);
}

TEST_F(ConfigureE2ETest, AnotherProcessChangesTheLanguage) {
  ASSERT_TRUE(StartDaemon());
  ASSERT_TRUE(WaitSupervising()) << daemon().Output() << daemon().Errors();
  CConfigData* area = Area();
  ASSERT_NE(area, nullptr);
  ASSERT_EQ(AreaByte(area, OFS_GEN_LANG), 0);
  ASSERT_EQ(FileValue(DeviceFile("/etc/orb7710.conf"), "language"), "0");

  area->SetConfigByte(OFS_GEN_LANG, 1);
  area->SetConfigByte(OFS_GEN_CHANGED, 1);
  ASSERT_TRUE(WaitUntil([&] { return AreaByte(area, OFS_GEN_UPDATE) == 3; })) << daemon().Output();
  EXPECT_EQ(AreaByte(area, OFS_GEN_CHANGED), 0);
  EXPECT_EQ(FileValue(DeviceFile("/etc/orb7710.conf"), "language"), "1");
  EXPECT_TRUE(LogHolds("P_Configure: New general config"));

  // An edit that is discarded comes back from the file.
  area->SetConfigByte(OFS_GEN_LANG, 0);
  area->SetConfigByte(OFS_GEN_CHANGED, 2);
  ASSERT_TRUE(WaitUntil([&] { return AreaByte(area, OFS_GEN_CHANGED) == 0; }));
  EXPECT_EQ(AreaByte(area, OFS_GEN_LANG), 1);
  EXPECT_EQ(AreaByte(area, OFS_GEN_UPDATE), 0);
  EXPECT_EQ(FileValue(DeviceFile("/etc/orb7710.conf"), "language"), "1");

  daemon().Signal(SIGTERM);
  EXPECT_EQ(daemon().WaitExit(), 0) << daemon().Output();
}

TEST_F(ConfigureE2ETest, RestartRequestRebootsTheDevice) {
  ASSERT_TRUE(StartDaemon());
  ASSERT_TRUE(WaitSupervising()) << daemon().Output() << daemon().Errors();
  CConfigData* area = Area();
  ASSERT_NE(area, nullptr);
  area->SetConfigByte(OFS_SYSTEM_RESTART, 1);
  EXPECT_EQ(daemon().WaitExit(), 0) << daemon().Output();
  EXPECT_TRUE(LogHolds("P_Configure: System restart"));
  EXPECT_TRUE(JournalHolds("busybox reboot -f"));
}

// Another process writes a new language with GEN CHANGED 1 and a restart
// request in one locked write (extra: further request bytes of the same
// write). The daemon stops and reboots; the language is in the file.
class RestartWithChangeTest : public ConfigureE2ETest {
 protected:
  void WriteChangeWithRestart(uint8_t language, const std::string& keygen_command) {
    CConfigData* area = Area();
    ASSERT_NE(area, nullptr);
    ASSERT_EQ(area->GetSemaphor().LockSemaphor(), 0);
    area->SetConfigByte(OFS_GEN_LANG, language, 1);
    area->SetConfigByte(OFS_GEN_CHANGED, 1, 1);
    if (!keygen_command.empty()) area->SetConfigString(OFS_NTP_KEYGEN_CMD, keygen_command.c_str(), 50, 1);
    area->SetConfigByte(OFS_SYSTEM_RESTART, 1, 1);
    ASSERT_EQ(area->GetSemaphor().UnlockSemaphor(), 0);
  }

  void ExpectStoredBeforeTheReboot(const std::string& language) {
    ASSERT_EQ(daemon().WaitExit(), 0) << daemon().Output();
    EXPECT_TRUE(JournalHolds("busybox reboot -f"));
    EXPECT_TRUE(LogHolds("P_Configure: System restart"));
    EXPECT_TRUE(LogHolds("P_Configure: New general config"));
    EXPECT_FALSE(LogHolds("not saved"));
    EXPECT_EQ(FileValue(DeviceFile("/etc/orb7710.conf"), "language"), language);
    // The threads are stopped before the configuration is released.
    const std::string out = daemon().Output();
    const size_t stopped = out.find("Shutdown: stopped P_Configure\n");
    const size_t released = out.find("Shutdown: released config file\n");
    ASSERT_NE(stopped, std::string::npos) << out;
    ASSERT_NE(released, std::string::npos) << out;
    EXPECT_LT(stopped, released);
  }
};

TEST_F(RestartWithChangeTest, LanguageWrittenWithTheRestartIsStored) {
  ASSERT_TRUE(StartDaemon());
  ASSERT_TRUE(WaitSupervising()) << daemon().Output() << daemon().Errors();
  WriteChangeWithRestart(1, "");
  ExpectStoredBeforeTheReboot("1");
}

// The key script run in the same pass takes a second: the supervision has
// long ended when the pass comes to the language.
TEST_F(RestartWithChangeTest, LanguageIsStoredWhileThePassIsSlow) {
  WriteFile("/orbapp/bin/ntp_auth.sh", "sleep 1\n");
  ASSERT_TRUE(StartDaemon());
  ASSERT_TRUE(WaitSupervising()) << daemon().Output() << daemon().Errors();
  WriteChangeWithRestart(2, "show_keys");
  ExpectStoredBeforeTheReboot("2");
  EXPECT_TRUE(LogHolds("P_Configure: Keygen command"));
}

}  // namespace
}  // namespace e2e

