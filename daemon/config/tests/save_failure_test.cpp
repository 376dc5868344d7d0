// Saves that do not store everything: a file that cannot be written (a full
// disk) and texts that are refused. The area must then show what the file
// holds, the log must say what was not stored, and UPDATE must not claim a
// stored change.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "daemon/config/configuration.h"
#include "daemon/config/tests/configure_fixture.h"
#include "daemon/core/daemon_state.h"
#include "shared_data/change_protocol.h"
#include "shared_data/data_offsets.h"
#include "src/filehand/replace_file.h"

namespace cfgtest {
namespace {

class SaveFailureTest : public ConfigureTest {
 protected:
  // The disk takes no new file: a folder stands where a save of this thread
  // writes the new file before renaming it into place.
  void FillDisk() { ASSERT_EQ(::mkdir(HostPath(NewFileOfThisThread()).c_str(), 0755), 0); }
  void FreeDisk() { ASSERT_EQ(::rmdir(HostPath(NewFileOfThisThread()).c_str()), 0); }

  std::string FileValue(const char* section, const char* key) {
    CConfigReadLock lock;
    const char* value = ReadConfigFile(section, key);
    return value != nullptr ? value : "<missing>";
  }

 private:
  static std::string NewFileOfThisThread() { return ReplacementFileName(ORB_CONFIG_FILE); }
};

// A byte of a group edited in the area and saved while the disk is full.
struct FullDiskCase {
  const char* name;
  int32_t changed;
  int32_t field;
  const char* section;
  const char* key;
  const char* message;
  const tstConfigGroup* group;
};

const FullDiskCase kFullDiskCases[] = {
    {"GEN", OFS_GEN_CHANGED, OFS_GEN_LANG, "GENERAL", "Language",
     "P_Configure: New general config not saved", &CFG_GROUP_GEN},
    {"TIME", OFS_TIME_CHANGED, OFS_TIME_SOURCE, "TIMESOURCE", "SourceType",
     "P_Configure: New time config not saved", &CFG_GROUP_TIME},
    {"LINE2", OFS_LINE2_CHANGED, OFS_LINE2_MODE, "LINE_2", "Line_Mode",
     "P_Configure: New line 2 config not saved", &CFG_GROUP_LINE2},
    {"SERVICE", OFS_SERVICE_CHANGED, OFS_SERVICE_FTP, "NW_SERVICES", "FTP_Mode",
     "P_Configure: New network services config not saved", &CFG_GROUP_SERVICE},
};

TEST_F(SaveFailureTest, FullDiskLeavesFileIniAndAreaAsStoredAndSaysSo) {
  for (const FullDiskCase& c : kFullDiskCases) {
    SCOPED_TRACE(c.name);
    const std::string file_before = ConfigText();
    const std::string stored = FileValue(c.section, c.key);
    const uint8_t old_value = Byte(c.field);
    const uint8_t new_value = static_cast<uint8_t>(old_value + 3);
    const uint32_t published_at = Long(c.group->lUpdTime);
    lConfigChanged = 0;

    FillDisk();
    SetByte(c.field, new_value);
    SetByte(c.changed, GROUP_CHANGED_SAVE);
    Pass();
    EXPECT_EQ(ConfigText(), file_before);
    EXPECT_EQ(FileValue(c.section, c.key), stored) << "the ini in use is what the file holds";
    EXPECT_EQ(Byte(c.field), old_value) << "republished from the file";
    EXPECT_EQ(Byte(c.changed), GROUP_CHANGED_NONE);
    EXPECT_EQ(Byte(c.group->lUpdate), 0) << "UPDATE 3 only for a stored change";
    EXPECT_GE(Long(c.group->lUpdTime), published_at);
    EXPECT_EQ(lConfigChanged.load(), 0u) << "nothing to apply";
    EXPECT_NE(LogPos(std::string("ERROR: ") + c.message), std::string::npos) << Log();

    // With room on the disk again the same edit is stored.
    FreeDisk();
    SetByte(c.field, new_value);
    SetByte(c.changed, GROUP_CHANGED_SAVE);
    Pass();
    EXPECT_EQ(FileValue(c.section, c.key), std::to_string(new_value));
    EXPECT_NE(ConfigText(), file_before);
    EXPECT_EQ(Byte(c.group->lUpdate), GROUP_UPDATE_HANDLED);
  }
}

// The edit that failed is not carried into the file by the next save of
// another group.
TEST_F(SaveFailureTest, LaterSaveWritesOnlyWhatWasStored) {
  FillDisk();
  SetByte(OFS_GEN_LANG, 6);
  SetByte(OFS_GEN_CHANGED, GROUP_CHANGED_SAVE);
  Pass();
  FreeDisk();
  SetByte(OFS_SINEC_MODE, 2);
  SetByte(OFS_SINEC_CHANGED, GROUP_CHANGED_SAVE);
  Pass();
  ReloadConfig();
  EXPECT_EQ(FileValue("SINEC", "SinecMode"), "2");
  EXPECT_EQ(FileValue("GENERAL", "Language"), "0");
  EXPECT_EQ(Byte(OFS_GEN_LANG), 0);
}

// A refused text keeps its stored value; the other values of the group are
// stored and applied, and the area shows the group as stored.
TEST_F(SaveFailureTest, RefusedTextIsRepublishedAndTheRestApplied) {
  SetText(OFS_SNMP_LOCATION, "Hall 1", 40);
  SetByte(OFS_SNMP_CHANGED, GROUP_CHANGED_SAVE);
  Pass();
  ASSERT_EQ(Byte(OFS_SNMP_UPDATE), GROUP_UPDATE_HANDLED);
  lConfigChanged = 0;

  SetText(OFS_SNMP_LOCATION, "Hall 2\nSnmpMode=1", 40);
  SetText(OFS_SNMP_CONTACT, "ops", 40);
  SetByte(OFS_SNMP_CHANGED, GROUP_CHANGED_SAVE);
  Pass();
  EXPECT_EQ(FileValue("SNMP", "Location"), "Hall 1");
  EXPECT_EQ(FileValue("SNMP", "Contact"), "ops");
  EXPECT_EQ(Text(OFS_SNMP_LOCATION, 40), "Hall 1") << "the refused text is not shown as stored";
  EXPECT_EQ(Text(OFS_SNMP_CONTACT, 40), "ops");
  EXPECT_EQ(Byte(OFS_SNMP_CHANGED), GROUP_CHANGED_NONE);
  EXPECT_EQ(Byte(OFS_SNMP_UPDATE), 0);
  EXPECT_EQ(Byte(OFS_SNMPV3_UPDATE), 0);
  EXPECT_EQ(lConfigChanged.load(), CFG_CHANGED_SNMP) << "the contact is applied";
  EXPECT_NE(LogPos("ERROR: StoreTextToFile: refused SNMP/Location"), std::string::npos) << Log();
  EXPECT_NE(LogPos("ERROR: P_Configure: New SNMP config partly saved"), std::string::npos) << Log();
}

// The single saves that other threads call report what they achieved.
TEST_F(SaveFailureTest, SavesOfOtherThreadsReportAFullDisk) {
  tstSwitchConfig sw;
  GetSwitchConfig(&sw);
  sw.abyLockState[0] = 0x42;
  FillDisk();
  EXPECT_EQ(StoreLockState(&sw), CfgSave::Failed);
  EXPECT_EQ(SaveLineTimeToConfig(1), CfgSave::Failed);
  tstSwitchConfig stored;
  GetSwitchConfig(&stored);
  EXPECT_EQ(stored.abyLockState[0], 0) << "the ini in use is what the file holds";
  FreeDisk();
  EXPECT_EQ(StoreLockState(&sw), CfgSave::Stored);
  GetSwitchConfig(&stored);
  EXPECT_EQ(stored.abyLockState[0], 0x42);
}

}  // namespace
}  // namespace cfgtest
