// Backup, restore from backup and restore of the factory settings through
// the installed backup script, which really copies the configuration file
// inside the device root.
#include <gtest/gtest.h>

#include <string>

#include "daemon/config/configuration.h"
#include "daemon/config/tests/configure_fixture.h"
#include "daemon/core/daemon_state.h"
#include "shared_data/data_offsets.h"
#include "sim/root/file_util.h"
#include "sim/root/usb_stick.h"

namespace cfgtest {
namespace {

// Fixture for the restore tests. The backup and restore requests run the installed backup script,
// which really copies the configuration file inside the device root.
class RestoreTest : public ConfigureTest {
 protected:
  // Changes the language through the change protocol (saved to the file).
  void SaveLanguage(uint8_t language) {
    SetByte(OFS_GEN_LANG, language);
    SetByte(OFS_GEN_CHANGED, 1);
    Pass();
    // The read goes through the configuration file functions, so a failed save stops the test at
    // this point.
    ASSERT_STREQ(ReadConfigFile("GENERAL", "Language"), std::to_string(language).c_str());
  }

  // A host folder plugged in as the USB stick.
  std::string PlugStick() {
    const std::string folder = Root() + "/host-stick";
    EXPECT_TRUE(sim::MakeDirs(folder));
    std::string error;
    // PlugUsbStick returns 0 on success and fills error otherwise. The folder is returned so the
    // test can look at the stick's files directly.
    EXPECT_EQ(sim::PlugUsbStick(board(), folder, &error), 0) << error;
    return folder;
  }
};

TEST_F(RestoreTest, BackupChangeRestoreBringsTheSavedFileBack) {
  SaveLanguage(1);
  const std::string saved = ConfigText();
  SetByte(OFS_SYSTEM_BACKUP, 1);
  Pass();
  // Backup request 1 copies the configuration file unchanged into the local backup folder.
  EXPECT_EQ(ReadFile("/var/local/orb/backup/orb7710.conf"), saved);

  SaveLanguage(2);
  ASSERT_NE(ConfigText(), saved);
  lConfigChanged = 0;
  SetByte(OFS_GEN_LANG, 7);  // an edit not yet saved goes as well
  SetByte(OFS_SYSTEM_RESTORE, 1);
  Pass();
  EXPECT_EQ(ConfigText(), saved);
  EXPECT_STREQ(ReadConfigFile("GENERAL", "Language"), "1");
  // After a restore the area is republished from the restored file, so the unsaved 7 becomes 1.
  EXPECT_EQ(Byte(OFS_GEN_LANG), 1);
  EXPECT_EQ(Byte(OFS_SYSTEM_RESTORE), 0);
  // Only the restore bit is checked, because the pass may raise other bits alongside it.
  EXPECT_EQ(lConfigChanged.load() & CFG_CHANGED_RESTORE, CFG_CHANGED_RESTORE);
  EXPECT_NE(LogPos("P_Configure: System restore from backup"), std::string::npos);
}

TEST_F(RestoreTest, RestoreDefaultsBringsTheFactoryFileBack) {
  const std::string factory = ReadFile("/etc/orb7710.conf.default");
  SaveLanguage(3);
  ASSERT_NE(ConfigText(), factory);
  lConfigChanged = 0;
  SetByte(OFS_SYSTEM_DEFAULT, 1);
  Pass();
  EXPECT_EQ(ConfigText(), factory);
  // Publishing the factory file sets the language back to 0.
  EXPECT_EQ(Byte(OFS_GEN_LANG), 0);
  EXPECT_EQ(Byte(OFS_SYSTEM_DEFAULT), 0);
  EXPECT_EQ(lConfigChanged.load() & CFG_CHANGED_RESTORE, CFG_CHANGED_RESTORE);
  EXPECT_NE(LogPos("P_Configure: System restore from default"), std::string::npos);
}

TEST_F(RestoreTest, RestoreWithoutBackupKeepsTheFile) {
  SaveLanguage(4);
  const std::string current = ConfigText();
  SetByte(OFS_SYSTEM_RESTORE, 1);
  Pass();
  EXPECT_EQ(ConfigText(), current);
  // The language byte still holds 4 and no republish is visible. The script's log reports "no
  // backup to restore", and the restore byte is cleared all the same.
  EXPECT_EQ(Byte(OFS_GEN_LANG), 4);
  EXPECT_EQ(Byte(OFS_SYSTEM_RESTORE), 0);
  EXPECT_NE(ReadFile("/var/log/backup.log").find("no backup to restore"), std::string::npos);
}

TEST_F(RestoreTest, BackupToUSBAndFileCopyFromUSB) {
  const std::string stick = PlugStick();
  ASSERT_TRUE(sim::WriteWholeFile(stick + "/CLOCK.TEL", "telegram\n"));
  ASSERT_TRUE(sim::WriteWholeFile(stick + "/week.prg", "program\n"));
  ASSERT_TRUE(sim::WriteWholeFile(stick + "/notes.txt", "other\n"));

  SetByte(OFS_SYSTEM_BACKUP, 2);
  Pass();
  std::string copy;
  ASSERT_TRUE(sim::ReadWholeFile(stick + "/orb7710.conf", &copy));
  EXPECT_EQ(copy, ConfigText());
  // The script mounts the stick for the backup and unmounts it again, so the stick is not left
  // mounted.
  EXPECT_FALSE(sim::GetUsbStick(board()).mounted);  // the script's own mount is gone again

  SetByte(OFS_SYSTEM_CPY_FILES, 1);
  Pass();
  EXPECT_EQ(ReadFile("/var/local/orb/CLOCK.TEL"), "telegram\n");
  EXPECT_EQ(ReadFile("/var/local/orb/week.prg"), "program\n");
  // Only CLOCK.TEL and the .prg file are copied from the stick; notes.txt is skipped.
  EXPECT_FALSE(sim::Exists(HostPath("/var/local/orb/notes.txt")));
}

}  // namespace
}  // namespace cfgtest
