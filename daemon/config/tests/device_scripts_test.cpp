// The installed scripts on their own: the software update scripts and the
// backup script of the LYR variant, run through the command runner.
#include <gtest/gtest.h>

#include <string>

#include "install/scripts.h"
#include "platform/commands.h"
#include "sim/root/file_util.h"
#include "sim/testing/sim_root.h"

namespace {

// Each test gets a fresh device root with the scripts installed in it.
class DeviceScriptsTest : public sim::SimRootTest {
 protected:
  // The scripts are installed in SetUp, so every test runs against freshly installed copies.
  void SetUp() override {
    SimRootTest::SetUp();
    ASSERT_EQ(install::InstallScripts(Root()), 0);
  }
};

TEST_F(DeviceScriptsTest, UpdateScriptsLogWhatTheyWouldDo) {
  const struct {
    const char* command;
    const char* logged;
  } kCases[] = {
      {"/orbapp/bin/orbupdate.sh ftp", "orbupdate.sh: would fetch the update package from the FTP server"},
      {"/orbapp/bin/orbupdate.sh usb", "orbupdate.sh: would install the update package from the USB stick"},
      {"/orbapp/bin/lyrupdate.sh ftp", "lyrupdate.sh: would fetch the update package from the FTP server"},
      {"/orbapp/bin/lyrupdate.sh usb", "lyrupdate.sh: would install the update package from the USB stick"},
  };
  for (const auto& update : kCases) {
    // Each call must exit with 0, and the script must log the action it would take.
    EXPECT_EQ(plat::System(update.command), 0) << update.command;
    EXPECT_NE(ReadFile("/var/log/update.log").find(update.logged), std::string::npos) << update.command;
  }
  // plat::System returns the wait status, so 2 << 8 means exit code 2. The script rejects the
  // unknown argument "floppy"; its error output is discarded.
  EXPECT_EQ(plat::System("/orbapp/bin/orbupdate.sh floppy 2>/dev/null"), 2 << 8);
}

TEST_F(DeviceScriptsTest, LYRBackupScriptKeepsTheLYRFile) {
  WriteFile("/etc/lyr7710.conf", "[GENERAL]\nlanguage=1\n");
  WriteFile("/etc/lyr7710.conf.default", "[GENERAL]\nlanguage=0\n");
  // bkup_loc copies lyr7710.conf into the local backup folder; rest_karu copies the .default file
  // over it; rest_bkup brings the backup back.
  ASSERT_EQ(plat::System("/orbapp/bin/lyrbackup.sh bkup_loc"), 0);
  EXPECT_EQ(ReadFile("/var/local/orb/backup/lyr7710.conf"), "[GENERAL]\nlanguage=1\n");
  ASSERT_EQ(plat::System("/orbapp/bin/lyrbackup.sh rest_karu"), 0);
  EXPECT_EQ(ReadFile("/etc/lyr7710.conf"), "[GENERAL]\nlanguage=0\n");
  ASSERT_EQ(plat::System("/orbapp/bin/lyrbackup.sh rest_bkup"), 0);
  EXPECT_EQ(ReadFile("/etc/lyr7710.conf"), "[GENERAL]\nlanguage=1\n");
  // Without a stick bkup_usb exits with 1 (1 << 8) and writes nothing to /mnt.
  EXPECT_EQ(plat::System("/orbapp/bin/lyrbackup.sh bkup_usb"), 1 << 8);  // no stick
  EXPECT_FALSE(sim::Exists(HostPath("/mnt/lyr7710.conf")));
  EXPECT_NE(ReadFile("/var/log/backup.log").find("lyrbackup.sh: no USB stick"), std::string::npos);
  // An unknown argument such as "wipe" makes the LYR script exit with 2, just like the update
  // script.
  EXPECT_EQ(plat::System("/orbapp/bin/lyrbackup.sh wipe 2>/dev/null"), 2 << 8);
}

}  // namespace
