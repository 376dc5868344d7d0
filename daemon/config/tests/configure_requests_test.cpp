// The request processing of the configuration thread, one pass at a time:
// the change protocol of every group, the system requests and the single
// request fields.
#include <gtest/gtest.h>
#include <time.h>

#include <cstdio>
#include <string>

#include "daemon/config/config_handover.h"
#include "daemon/config/configuration.h"
#include "daemon/config/tests/configure_fixture.h"
#include "daemon/core/daemon_state.h"
#include "shared_data/change_protocol.h"
#include "shared_data/config_data.h"
#include "shared_data/data_offsets.h"
#include "platform/clock.h"
#include "sim/root/file_util.h"

namespace cfgtest {
namespace {

class ConfigRequestTest : public ConfigureTest {};

// Every group: the CHANGED byte, the log line and the lConfigChanged bit of
// a save, and the groups whose UPDATE becomes 3.
struct GroupCase {
  const char* name;
  int32_t changed;
  const char* message;
  uint32_t bit;
  const tstConfigGroup* marked[3];
};

const GroupCase kGroupCases[] = {
    {"TIME", OFS_TIME_CHANGED, "P_Configure: New time config", 0x800, {&CFG_GROUP_TIME}},
    {"DCF", OFS_DCF_CHANGED, "P_Configure: New DCF out config", 0x2, {&CFG_GROUP_DCF}},
    {"DCF1", OFS_DCF1_CHANGED, "P_Configure: New DCF1 out config", 0x1000000, {&CFG_GROUP_DCF1}},
    {"SERIAL1", OFS_SERIAL1_CHANGED, "P_Configure: New serial 1 config", 0x4000000, {&CFG_GROUP_SERIAL1}},
    {"SERIAL2", OFS_SERIAL2_CHANGED, "P_Configure: New serial 2 config", 0x8000000, {&CFG_GROUP_SERIAL2}},
    {"LINE1", OFS_LINE1_CHANGED, "P_Configure: New line 1 config", 0x10000000, {&CFG_GROUP_LINE1}},
    {"LINE2", OFS_LINE2_CHANGED, "P_Configure: New line 2 config", 0x20000000, {&CFG_GROUP_LINE2}},
    {"TZSERVER", OFS_TZSERVER_CHANGED, "P_Configure: New TZ server config", 0x1000, {&CFG_GROUP_TZSERVER}},
    {"SWITCH", OFS_SWITCH_CHANGED, "P_Configure: New switch config", 0x40000000, {&CFG_GROUP_SWITCH}},
    {"SINEC", OFS_SINEC_CHANGED, "P_Configure: New SINEC config", 0x40, {&CFG_GROUP_SINEC}},
    {"RED", OFS_RED_CHANGED, "P_Configure: New redundant time config", 0x400, {&CFG_GROUP_RED}},
    {"NTP", OFS_NTP_CHANGED, "P_Configure: New ntp config", 0x8, {&CFG_GROUP_NTP}},
    {"GEN", OFS_GEN_CHANGED, "P_Configure: New general config", 0x80, {&CFG_GROUP_GEN}},
    {"AL", OFS_AL_CHANGED, "P_Configure: New alarm config", 0x80, {&CFG_GROUP_AL}},
    {"MAIL", OFS_MAIL_CHANGED, "P_Configure: New mail config", 0x10, {&CFG_GROUP_MAIL}},
    {"SNMP", OFS_SNMP_CHANGED, "P_Configure: New SNMP config", 0x20, {&CFG_GROUP_SNMP, &CFG_GROUP_SNMPV3}},
    {"SNMPV3", OFS_SNMPV3_CHANGED, "P_Configure: New SNMP config", 0x20, {&CFG_GROUP_SNMP, &CFG_GROUP_SNMPV3}},
    {"NW", OFS_NW_CHANGED, "P_Configure: New network config", 0x20,
     {&CFG_GROUP_NW, &CFG_GROUP_NW0, &CFG_GROUP_NW1}},
    {"NW0", OFS_NW0_CHANGED, "P_Configure: New network config", 0x20,
     {&CFG_GROUP_NW, &CFG_GROUP_NW0, &CFG_GROUP_NW1}},
    {"NW1", OFS_NW1_CHANGED, "P_Configure: New network config", 0x20,
     {&CFG_GROUP_NW, &CFG_GROUP_NW0, &CFG_GROUP_NW1}},
    {"SERVICE", OFS_SERVICE_CHANGED, "P_Configure: New network services config", 0, {&CFG_GROUP_SERVICE}},
};

// Each group is run on its own: lConfigChanged is cleared first, so the bit it ends with is
// exactly what this one save raised. GEN and AL both expect 0x80, the SNMP and network groups all
// expect 0x20, and SERVICE expects 0, so a SERVICE save raises no bit at all.
TEST_F(ConfigRequestTest, ChangedOneSavesMarksAndRaisesTheGroupBit) {
  for (const GroupCase& group : kGroupCases) {
    SCOPED_TRACE(group.name);
    lConfigChanged = 0;
    // The log is searched only from this offset. Without it, a message written by an earlier entry
    // would satisfy the check. SNMP and SNMPV3 log the same text, as do NW, NW0 and NW1.
    const size_t log_before = Log().size();
    SetByte(group.changed, GROUP_CHANGED_SAVE);
    Pass();
    EXPECT_EQ(Byte(group.changed), GROUP_CHANGED_NONE);
    EXPECT_NE(Log().find(group.message, log_before), std::string::npos);
    EXPECT_EQ(lConfigChanged.load(), group.bit);
    // Unused slots of marked are zero and end the loop at the first nullptr. The network entries
    // fill all three slots, so for them the loop runs to the end of the array.
    for (const tstConfigGroup* marked : group.marked) {
      if (marked == nullptr) break;
      // The DCF group's UPDATE shares its slot with UPDTIME (low byte 3).
      EXPECT_EQ(Byte(marked->lUpdate), GROUP_UPDATE_HANDLED) << marked->szName;
    }
  }
}

// A value edited in the area and then discarded comes back from the file;
// the file is not written.
struct DiscardCase {
  const char* name;
  int32_t changed;
  int32_t field;  // a byte of the group
};

// Some entries check a field of a sibling group. Discarding SNMPV3 must restore OFS_SNMP_MODE, and
// discarding NW1 must restore the eth0 DHCP byte, so a discard reloads the linked groups together.
const DiscardCase kDiscardCases[] = {
    {"TIME", OFS_TIME_CHANGED, OFS_TIME_SOURCE},     {"TZSERVER", OFS_TZSERVER_CHANGED, OFS_TZSERVER_TTL},
    {"SINEC", OFS_SINEC_CHANGED, OFS_SINEC_MODE},    {"RED", OFS_RED_CHANGED, OFS_RED_MODE},
    {"GEN", OFS_GEN_CHANGED, OFS_GEN_LANG},          {"AL", OFS_AL_CHANGED, OFS_AL_INPUT},
    {"MAIL", OFS_MAIL_CHANGED, OFS_MAIL_MODE},       {"SNMPV3", OFS_SNMPV3_CHANGED, OFS_SNMP_MODE},
    {"NW1", OFS_NW1_CHANGED, OFS_NW0_DHCP_V4},
};

TEST_F(ConfigRequestTest, ChangedTwoRestoresTheFieldsAndLeavesTheFileAlone) {
  const std::string file_before = ConfigText();
  for (const DiscardCase& group : kDiscardCases) {
    SCOPED_TRACE(group.name);
    lConfigChanged = 0;
    // The value is read back before the edit so the discard can be compared against it. Adding 7
    // always gives a different byte even when it wraps: 250 becomes 1.
    const uint8_t stored = Byte(group.field);
    SetByte(group.field, static_cast<uint8_t>(stored + 7));
    SetByte(group.changed, GROUP_CHANGED_DISCARD);
    Pass();
    EXPECT_EQ(Byte(group.field), stored);
    EXPECT_EQ(Byte(group.changed), GROUP_CHANGED_NONE);
    EXPECT_EQ(lConfigChanged.load(), 0u);
  }
  // The file is compared once, after every discard has run. No discard may write it, and none may
  // log a "New ... config" line.
  EXPECT_EQ(ConfigText(), file_before);
  EXPECT_EQ(LogPos("P_Configure: New"), std::string::npos);
}

// CHANGED is set for GEN before TIME, yet the log shows time before general. The pass takes the
// groups in its own fixed order, not in the order the requests arrived.
TEST_F(ConfigRequestTest, TwoGroupsChangedInOneCycleAreBothSavedInOrder) {
  SetByte(OFS_GEN_LANG, 1);
  SetByte(OFS_TIME_SOURCE, 3);
  SetByte(OFS_GEN_CHANGED, 1);
  SetByte(OFS_TIME_CHANGED, 1);
  Pass();
  EXPECT_STREQ(ReadConfigFile("GENERAL", "Language"), "1");
  EXPECT_STREQ(ReadConfigFile("TIMESOURCE", "SourceType"), "3");
  // The file is reloaded so the reads come from the disk rather than from the configuration
  // already in memory.
  ReloadConfig();  // what the file holds
  EXPECT_STREQ(ReadConfigFile("GENERAL", "Language"), "1");
  EXPECT_STREQ(ReadConfigFile("TIMESOURCE", "SourceType"), "3");
  const size_t time_pos = LogPos("P_Configure: New time config");
  const size_t gen_pos = LogPos("P_Configure: New general config");
  ASSERT_NE(time_pos, std::string::npos);
  ASSERT_NE(gen_pos, std::string::npos);
  EXPECT_LT(time_pos, gen_pos);
  EXPECT_EQ(lConfigChanged.load(), CFG_CHANGED_TIME | CFG_CHANGED_GENERAL);
  EXPECT_EQ(Byte(OFS_GEN_UPDATE), 3);
  EXPECT_EQ(Byte(OFS_TIME_UPDATE), 3);
}

// A TZ server save with 0x80 set in the mode byte takes two passes. The first pass sends the
// empty-table request once, clears that bit (0x81 becomes 0x01) and leaves CHANGED at 1 without
// saving. The next pass saves the group, logs it and raises its bit.
TEST_F(ConfigRequestTest, EmptyTZTableRequestIsSentFirstAndTheGroupSavedOneCycleLater) {
  SetByte(OFS_TZSERVER_TTL, 9);
  SetByte(OFS_TZSERVER_MODE, 0x81);
  SetByte(OFS_TZSERVER_CHANGED, 1);
  Pass();
  EXPECT_EQ(nSendEmptyTZTable.load(), 1);
  EXPECT_EQ(Byte(OFS_TZSERVER_MODE), 0x01);
  EXPECT_EQ(Byte(OFS_TZSERVER_CHANGED), 1);
  EXPECT_STRNE(ReadConfigFile("TZ_SRV", "TZSrv_TTL"), "9");
  EXPECT_EQ(LogPos("P_Configure: New TZ server config"), std::string::npos);
  EXPECT_FALSE(TestConfigChanged(CFG_CHANGED_TZSERVER));

  // The counter is reset so the check below proves the second pass does not send the request
  // again.
  nSendEmptyTZTable = 0;
  Pass();
  EXPECT_EQ(nSendEmptyTZTable.load(), 0);
  EXPECT_EQ(Byte(OFS_TZSERVER_CHANGED), 0);
  EXPECT_STREQ(ReadConfigFile("TZ_SRV", "TZSrv_TTL"), "9");
  EXPECT_NE(LogPos("P_Configure: New TZ server config"), std::string::npos);
  EXPECT_TRUE(TestConfigChanged(CFG_CHANGED_TZSERVER));
}

// Only the SNMPV3 byte is set, yet the location, which belongs to the SNMP group, is saved as
// well. Both UPDATE bytes become 3 because one save writes both SNMP sections.
TEST_F(ConfigRequestTest, SNMPV3ChangeAloneSavesTheSNMPSections) {
  SetText(OFS_SNMPV3_USERREAD1, "reader", 40);
  SetText(OFS_SNMP_LOCATION, "cellar", 40);
  SetByte(OFS_SNMP_CHANGED, 0);
  SetByte(OFS_SNMPV3_CHANGED, 1);
  Pass();
  ReloadConfig();
  EXPECT_STREQ(ReadConfigFile("SNMP", "UserRead1"), "reader");
  EXPECT_STREQ(ReadConfigFile("SNMP", "Location"), "cellar");
  EXPECT_EQ(Byte(OFS_SNMPV3_CHANGED), 0);
  EXPECT_EQ(Byte(OFS_SNMP_UPDATE), 3);
  EXPECT_EQ(Byte(OFS_SNMPV3_UPDATE), 3);
  EXPECT_TRUE(TestConfigChanged(CFG_CHANGED_SNMP));
}

// A DHCP byte of 2 on eth0 asks for a renewal. The pass saves the network config first, then
// renews eth0 and sets the byte back to 1. eth1, already at 1, is not renewed. The hostname is
// written to /etc/hostname and to the interfaces file.
TEST_F(ConfigRequestTest, NetworkChangeRenewsDHCPAndRewritesTheNetworkFiles) {
  SetByte(OFS_NW0_DHCP_V4, 2);
  SetByte(OFS_NW1_DHCP_V4, 1);
  SetText(OFS_NW_HOSTNAME, "clock7", 12);
  SetByte(OFS_NW0_CHANGED, 1);
  Pass();
  EXPECT_NE(LogPos("P_Configure: renew DHCP eth0"), std::string::npos);
  EXPECT_EQ(LogPos("P_Configure: renew DHCP eth1"), std::string::npos);
  EXPECT_LT(LogPos("P_Configure: New network config"), LogPos("P_Configure: renew DHCP eth0"));
  EXPECT_EQ(Byte(OFS_NW0_DHCP_V4), 1);
  EXPECT_STREQ(ReadConfigFile("NETWORK", "Hostname"), "clock7");
  EXPECT_EQ(ReadFile("/etc/hostname"), "clock7\n");
  EXPECT_NE(ReadFile("/etc/network/interfaces").find("iface eth0 inet dhcp"), std::string::npos);
}

// Request 1 selects the FTP update and request 2 the USB update. Each raises its own bit and asks
// the daemon to stop, but the request byte is not cleared.
TEST_F(ConfigRequestTest, SoftwareUpdateRequestStopsTheDaemon) {
  const struct {
    uint8_t request;
    uint32_t bit;
  } kCases[] = {{1, CFG_CHANGED_UPDATE_FTP}, {2, CFG_CHANGED_UPDATE_USB}};
  for (const auto& update : kCases) {
    lORBState = 0;
    lConfigChanged = 0;
    SetByte(OFS_SYSTEM_UPDATE, update.request);
    Pass();
    EXPECT_EQ(lORBState.load(), ORB_STATE_STOP_REQUEST);
    EXPECT_EQ(lConfigChanged.load(), update.bit);
    EXPECT_EQ(Byte(OFS_SYSTEM_UPDATE), update.request);  // left for main
  }
}

// Both requests are cleared after one pass. The language edited to 5 shows that the republish
// request reloads the area from the file, where the language is still 0.
TEST_F(ConfigRequestTest, RestartAndRepublishRequestsAreTakenOnce) {
  SetByte(OFS_SYSTEM_RESTART, 1);
  SetByte(OFS_GEN_LANG, 5);
  SetByte(OFS_SYSTEM_ALL_CHANGED, 1);
  Pass();
  EXPECT_NE(LogPos("P_Configure: System restart"), std::string::npos);
  EXPECT_TRUE(TestORBState(ORB_STATE_STOP_REQUEST));
  EXPECT_EQ(Byte(OFS_SYSTEM_RESTART), 0);
  EXPECT_EQ(Byte(OFS_SYSTEM_ALL_CHANGED), 0);
  EXPECT_EQ(Byte(OFS_GEN_LANG), 0);  // republished from the file
}

// Backup values 1 and 2 and the copy request each start the backup script with their own argument
// (bkup_loc, bkup_usb, cpy_files). The trailing & in each command runs the script in the
// background. Each request byte is cleared after its pass.
TEST_F(ConfigRequestTest, BackupRequestsRunTheVariantsScriptInTheBackground) {
  SetByte(OFS_SYSTEM_BACKUP, 1);
  Pass();
  SetByte(OFS_SYSTEM_BACKUP, 2);
  Pass();
  SetByte(OFS_SYSTEM_CPY_FILES, 1);
  Pass();
  const std::string journal = Journal();
  EXPECT_NE(journal.find("/orbapp/bin/orbbackup.sh bkup_loc &"), std::string::npos);
  EXPECT_NE(journal.find("/orbapp/bin/orbbackup.sh bkup_usb &"), std::string::npos);
  EXPECT_NE(journal.find("/orbapp/bin/orbbackup.sh cpy_files &"), std::string::npos);
  EXPECT_NE(LogPos("P_Configure: System backup"), std::string::npos);
  EXPECT_NE(LogPos("P_Configure: System backup to USB"), std::string::npos);
  EXPECT_NE(LogPos("P_Configure: Copy files"), std::string::npos);
  EXPECT_EQ(Byte(OFS_SYSTEM_BACKUP), 0);
  EXPECT_EQ(Byte(OFS_SYSTEM_CPY_FILES), 0);
  // The copy is followed like one from a confirmed stick.
  EXPECT_EQ(state_.byUSBState, USB_STICK_COPYING);
  EXPECT_EQ(state_.nUSBTimer, USB_COPY_CHECKS);
  EXPECT_EQ(byDisplayCmd.load(), DISPLAY_CMD_USB_COPY);
}

// Only the value 1 raises the manual-master bit; 5 raises nothing. The byte is cleared in both
// cases, so a wrong value is not retried.
TEST_F(ConfigRequestTest, ManualMasterRequestIsRaisedAndTheByteAlwaysCleared) {
  for (uint8_t value : {1, 5}) {
    lConfigChanged = 0;
    SetByte(OFS_RED_MAN_MAS, value);
    Pass();
    EXPECT_EQ(TestConfigChanged(CFG_CHANGED_MANUAL_MASTER), value == 1);
    EXPECT_EQ(Byte(OFS_RED_MAN_MAS), 0);
  }
}

// Command 1 imports: the key file is moved from /ram into /etc/ntp, the /ram copy is removed and
// the NTP bit is raised. Command 2 exports: it copies the key file back to /ram without raising
// the bit. /etc/ntp is created first so the import has a target.
TEST_F(ConfigRequestTest, NTPKeyFileImportAndExport) {
  WriteFile("/ram/ntp.keys", "1 MD5 imported\n");
  sim::MakeDirs(HostPath("/etc/ntp"));
  SetByte(OFS_NTP_KEY_FILE_CMD, 1);
  Pass();
  EXPECT_EQ(ReadFile("/etc/ntp/ntp.keys"), "1 MD5 imported\n");
  EXPECT_FALSE(sim::Exists(HostPath("/ram/ntp.keys")));
  EXPECT_TRUE(TestConfigChanged(CFG_CHANGED_NTP));
  EXPECT_NE(LogPos("P_Configure: NTP keyfile import"), std::string::npos);

  lConfigChanged = 0;
  SetByte(OFS_NTP_KEY_FILE_CMD, 2);
  Pass();
  EXPECT_EQ(ReadFile("/ram/ntp.keys"), "1 MD5 imported\n");
  EXPECT_FALSE(TestConfigChanged(CFG_CHANGED_NTP));
  EXPECT_NE(LogPos("P_Configure: NTP keyfile export"), std::string::npos);
  EXPECT_EQ(Byte(OFS_NTP_KEY_FILE_CMD), 0);
}

// CHANGED value 2 selects the millisecond difference. Both parts of the timeval keep the sign:
// 2500 gives 2 s and 500000 us, while -1500 gives -1 s and -500000 us rather than -2 s plus 500000
// us.
TEST_F(ConfigRequestTest, ManualTimeAsDifferenceInMilliseconds) {
  const struct {
    int32_t millis;
    long sec;
    long usec;
  } kCases[] = {{2500, 2, 500000}, {-1500, -1, -500000}, {0, 0, 0}};
  for (const auto& diff : kCases) {
    lConfigChanged = 0;
    Area().SetConfigLong(OFS_MANTIME_DIFF, diff.millis);
    SetByte(OFS_MANTIME_CHANGED, 2);
    Pass();
    const timeval got = stManualTimeDiff.Get();
    EXPECT_EQ(got.tv_sec, diff.sec) << diff.millis;
    EXPECT_EQ(got.tv_usec, diff.usec) << diff.millis;
    EXPECT_TRUE(TestConfigChanged(CFG_CHANGED_MANUAL_TIME));
    EXPECT_EQ(Byte(OFS_MANTIME_CHANGED), 0);
  }
}

TEST_F(ConfigRequestTest, ManualTimeAsUTCText) {
  timeval now;
  plat::GetTimeOfDay(&now);
  // One day ahead of the device clock, as the operator types it.
  const time_t ahead = now.tv_sec + 86400;
  struct tm tm_utc;
  gmtime_r(&ahead, &tm_utc);
  char text[32];
  // The text has the form HH:MM:SS DD.MM.YY in UTC. tm_mon counts from 0, hence the +1, and only
  // the last two digits of the year are used.
  std::snprintf(text, sizeof text, "%02d:%02d:%02d %02d.%02d.%02d", tm_utc.tm_hour, tm_utc.tm_min,
                tm_utc.tm_sec, tm_utc.tm_mday, tm_utc.tm_mon + 1, tm_utc.tm_year % 100);
  SetText(OFS_MANTIME_UTC, text, 20);
  SetByte(OFS_MANTIME_CHANGED, 1);
  Pass();
  EXPECT_TRUE(TestConfigChanged(CFG_CHANGED_MANUAL_TIME));
  const timeval got = stManualTimeDiff.Get();
  // The difference is taken against the clock at the time of the pass, which can only be later
  // than now. So it cannot exceed 86400, and the 5-second margin below covers a slow pass.
  EXPECT_GE(got.tv_sec, 86400 - 5);
  EXPECT_LE(got.tv_sec, 86400);

  lConfigChanged = 0;
  // Hour 25 cannot be parsed. No bit is raised, but CHANGED is still cleared.
  SetText(OFS_MANTIME_UTC, "25:00:00 01.01.30", 20);
  SetByte(OFS_MANTIME_CHANGED, 1);
  Pass();
  EXPECT_FALSE(TestConfigChanged(CFG_CHANGED_MANUAL_TIME));
  EXPECT_EQ(Byte(OFS_MANTIME_CHANGED), 0);
}

TEST_F(ConfigRequestTest, NewSeasonTablesAreMovedInAndLoaded) {
  // Complete tables of empty slots: a 42-byte header and 80 or 20 records.
  const std::string maker_table(42 + 80 * 62, '\0');
  const std::string user_table(42 + 20 * 62, '\0');
  WriteFile("/ram/usersn.tbl", user_table);
  WriteFile("/ram/krsn.tbl", maker_table);
  // A pass picks up both tables from /ram, moves them to /etc and loads the maker's table before
  // the user's.
  Pass();
  EXPECT_FALSE(sim::Exists(HostPath("/ram/usersn.tbl")));
  EXPECT_FALSE(sim::Exists(HostPath("/ram/krsn.tbl")));
  EXPECT_EQ(ReadFile("/etc/usersn.tbl"), user_table);
  EXPECT_EQ(ReadFile("/etc/krsn.tbl"), maker_table);
  EXPECT_LT(LogPos("P_Configure: New KARU season file"), LogPos("P_Configure: New user season file"));
  EXPECT_EQ(LogPos("main (menu): Can't open Seasontable"), std::string::npos);
  EXPECT_EQ(lConfigChanged.load(), CFG_CHANGED_TZSERVER);  // 0x40000 cleared again

  // Without the maker's table the new user table cannot be loaded.
  lConfigChanged = 0;
  // The maker's table is removed so that loading the new user table fails and logs an error. The
  // user file is still moved, and the TZ server bit is still raised.
  sim::RemoveTree(HostPath("/etc/krsn.tbl"));
  WriteFile("/ram/usersn.tbl", user_table);
  Pass();
  EXPECT_NE(LogPos("main (menu): Can't open Seasontable"), std::string::npos);
  EXPECT_EQ(lConfigChanged.load(), CFG_CHANGED_TZSERVER);

  // Nothing new: nothing happens.
  lConfigChanged = 0;
  // Nothing new is waiting in /ram, so the pass raises no bit.
  Pass();
  EXPECT_EQ(lConfigChanged.load(), 0u);
}

}  // namespace
}  // namespace cfgtest
