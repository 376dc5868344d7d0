// The configuration ini while other threads read it: saves and reopens never
// free or change what a reader still looks at, and a reopen that fails keeps
// the configuration in use.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "daemon/config/config_requests.h"
#include "daemon/config/configuration.h"
#include "daemon/config/tests/configure_fixture.h"
#include "daemon/core/control_state.h"
#include "daemon/core/daemon_state.h"
#include "shared_data/change_protocol.h"
#include "shared_data/data_offsets.h"

namespace cfgtest {
namespace {

class IniLifetimeTest : public ConfigureTest {
 protected:
  // Polls until the condition holds; false after a generous limit.
  static bool WaitFor(const std::function<bool()>& condition) {
    for (int i = 0; i < 2000; ++i) {
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
  }

  void SaveGeneral(uint8_t language, const char* password) {
    SetByte(OFS_GEN_LANG, language);
    SetText(OFS_GEN_PASSWORD, password, 16);
    SetByte(OFS_GEN_CHANGED, GROUP_CHANGED_SAVE);
    Pass();
  }
};

// A save of another thread writes the file at once but puts its ini in place
// only when no reader holds the old one.
TEST_F(IniLifetimeTest, TextReadUnderTheLockOutlivesASaveOfAnotherThread) {
  SetByte(OFS_GEN_LANG, 5);
  std::thread saver;
  {
    CConfigReadLock lock;
    const char* language = ReadConfigFile("GENERAL", "Language");
    ASSERT_STREQ(language, "0");
    saver = std::thread([] { SaveGenConfig(); });
    ASSERT_TRUE(WaitFor([&] { return ConfigText().find("\nlanguage=5\n") != std::string::npos; }));
    EXPECT_STREQ(language, "0");
    EXPECT_STREQ(ReadConfigFile("GENERAL", "Language"), "0") << "the ini in use is unchanged";
  }
  saver.join();
  CConfigReadLock lock;
  EXPECT_STREQ(ReadConfigFile("GENERAL", "Language"), "5");
}

// P_Control loads the general settings while the configuration thread saves
// them and restores the file: every load sees one whole configuration.
TEST_F(IniLifetimeTest, GeneralSettingsLoadedWhileSavedAndRestored) {
  constexpr int kSaves = 30;
  const char* const kPasswords[] = {"first-password", "second-passwd"};
  SaveGeneral(1, kPasswords[0]);
  std::atomic<bool> stop{false};
  std::atomic<int> loads{0};
  std::atomic<int> torn{0};
  std::thread control([&] {
    while (!stop.load()) {
      LoadGenConfig();
      const bool first = std::strcmp(stGenConfig.szPassword, kPasswords[0]) == 0;
      const bool second = std::strcmp(stGenConfig.szPassword, kPasswords[1]) == 0;
      if (!(first && stGenConfig.byLanguage == 1) && !(second && stGenConfig.byLanguage == 2)) ++torn;
      ++loads;
    }
  });
  for (int i = 0; i < kSaves; ++i) {
    const int which = i % 2 == 0 ? 1 : 0;
    SaveGeneral(static_cast<uint8_t>(which + 1), kPasswords[which]);
    if (i % 10 == 9) {
      ASSERT_EQ(OpenConfigFile(), 0);  // as a restore does
    }
  }
  stop = true;
  control.join();
  EXPECT_GT(loads.load(), 0);
  EXPECT_EQ(torn.load(), 0);
}

// The restored file cannot be loaded (here: the restore left none).
TEST_F(IniLifetimeTest, FailedReopenKeepsTheConfigurationInUse) {
  SaveGeneral(4, "kept-password");
  const std::string passwd = ReadFile("/etc/passwd");
  WriteFile("/orbapp/bin/orbbackup.sh", "rm -f \"$ORB_ROOT/etc/orb7710.conf\"\n");
  lConfigChanged = 0;
  SetByte(OFS_SYSTEM_RESTORE, 1);
  Pass();
  EXPECT_NE(LogPos("ERROR: P_Configure: Can't reopen config file"), std::string::npos) << Log();
  EXPECT_EQ(Byte(OFS_SYSTEM_RESTORE), 0);
  EXPECT_EQ(Byte(OFS_GEN_LANG), 4) << "no defaults published";
  EXPECT_EQ(Text(OFS_GEN_PASSWORD, 16), "kept-password");
  EXPECT_EQ(ReadFile("/etc/passwd"), passwd) << "the login password is not reset";
  EXPECT_EQ(lConfigChanged.load() & CFG_CHANGED_RESTORE, 0u) << "nothing changed";

  // The next save writes the configuration in use with its change.
  SetByte(OFS_TIME_SOURCE, 2);
  SetByte(OFS_TIME_CHANGED, GROUP_CHANGED_SAVE);
  Pass();
  EXPECT_EQ(Byte(OFS_TIME_UPDATE), GROUP_UPDATE_HANDLED);
  ReloadConfig();
  CConfigReadLock lock;
  EXPECT_STREQ(ReadConfigFile("GENERAL", "Language"), "4");
  EXPECT_STREQ(ReadConfigFile("GENERAL", "Password"), "kept-password");
  EXPECT_STREQ(ReadConfigFile("TIMESOURCE", "SourceType"), "2");
}

}  // namespace
}  // namespace cfgtest
