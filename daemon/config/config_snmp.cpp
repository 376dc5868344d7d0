// SNMP and TRAP: the SNMP agents, their users and views, and the
// notifications.
#include <cstddef>

#include "daemon/config/config_schema.h"
#include "daemon/config/configuration.h"
#include "shared_data/change_protocol.h"
#include "shared_data/data_offsets.h"

namespace {

// Indexes into the block's section list: 0 picks "SNMP", 1 picks "TRAP".
constexpr uint8_t kSnmp = 0;
constexpr uint8_t kTrap = 1;

#define CFG_REC tstSNMPConfig
// Each key names its section by index, which load and store look up in the block's list. Both
// masks default to CFG_MASK_ALL. The exclude views of a user go to that user's slots 4 to 6, after
// the three include views. Ports and versions are corrected with Alias: a loaded port of
// 4294967295 becomes 162 and a version of 255 becomes 2; TrapAliveTO with 4294967295 becomes 0.
constexpr tstCfgKey kSnmpKeys[] = {
    CFG_U8(kSnmp, "SnmpMode", bySnmpMode, OFS_SNMP_MODE, "0"),
    CFG_MASK(kSnmp, "SnmpMask", abySnmpMask, OFS_SNMP_MASK, CFG_MASK_ALL),
    CFG_TEXT(kSnmp, "Location", szLocation, OFS_SNMP_LOCATION, ""),
    CFG_TEXT(kSnmp, "Contact", szContact, OFS_SNMP_CONTACT, ""),
    CFG_TEXT(kSnmp, "SnmpROComm", szROComm, OFS_SNMPV12C_ROCOMM, ""),
    CFG_TEXT(kSnmp, "SnmpRWComm", szRWComm, OFS_SNMPV12C_RWCOMM, ""),
    CFG_TEXT(kSnmp, "UserPW1", szUserPW1, OFS_SNMPV3_USERPW1, ""),
    CFG_TEXT(kSnmp, "UserPW2", szUserPW2, OFS_SNMPV3_USERPW2, ""),
    CFG_TEXT(kSnmp, "UserLevel1", szUserLevel1, OFS_SNMPV3_USERLEVEL1, "auth"),
    CFG_TEXT(kSnmp, "UserLevel2", szUserLevel2, OFS_SNMPV3_USERLEVEL2, "auth"),
    CFG_TEXT(kSnmp, "UserRead1", szUserRead1, OFS_SNMPV3_USERREAD1, ""),
    CFG_TEXT(kSnmp, "UserWrite1", szUserWrite1, OFS_SNMPV3_USERWRITE1, ""),
    CFG_TEXT(kSnmp, "UserRead2", szUserRead2, OFS_SNMPV3_USERREAD2, ""),
    CFG_TEXT(kSnmp, "UserWrite2", szUserWrite2, OFS_SNMPV3_USERWRITE2, ""),
    CFG_TEXT(kSnmp, "ViewIn1_1", aszViewIn1[0], OFS_SNMPV3_VIEW1_1, ""),
    CFG_TEXT(kSnmp, "ViewIn1_2", aszViewIn1[1], OFS_SNMPV3_VIEW1_2, ""),
    CFG_TEXT(kSnmp, "ViewIn1_3", aszViewIn1[2], OFS_SNMPV3_VIEW1_3, ""),
    CFG_TEXT(kSnmp, "ViewEx1_1", aszViewEx1[0], OFS_SNMPV3_VIEW1_4, ""),
    CFG_TEXT(kSnmp, "ViewEx1_2", aszViewEx1[1], OFS_SNMPV3_VIEW1_5, ""),
    CFG_TEXT(kSnmp, "ViewEx1_3", aszViewEx1[2], OFS_SNMPV3_VIEW1_6, ""),
    CFG_TEXT(kSnmp, "ViewIn2_1", aszViewIn2[0], OFS_SNMPV3_VIEW2_1, ""),
    CFG_TEXT(kSnmp, "ViewIn2_2", aszViewIn2[1], OFS_SNMPV3_VIEW2_2, ""),
    CFG_TEXT(kSnmp, "ViewIn2_3", aszViewIn2[2], OFS_SNMPV3_VIEW2_3, ""),
    CFG_TEXT(kSnmp, "ViewEx2_1", aszViewEx2[0], OFS_SNMPV3_VIEW2_4, ""),
    CFG_TEXT(kSnmp, "ViewEx2_2", aszViewEx2[1], OFS_SNMPV3_VIEW2_5, ""),
    CFG_TEXT(kSnmp, "ViewEx2_3", aszViewEx2[2], OFS_SNMPV3_VIEW2_6, ""),
    CFG_U8(kTrap, "TrapMode", byTrapMode, OFS_TRAP_MODE, "0"),
    CFG_MASK(kTrap, "TrapMask", abyTrapMask, OFS_TRAP_MASK, CFG_MASK_ALL),
    CFG_TEXT(kTrap, "TrapComm", szTrapComm, OFS_TRAP_COMM, ""),
    CFG_TEXT(kTrap, "TrapServer1", szTrapServer1, OFS_TRAP_SERVER1, ""),
    CFG_U32_FIX(kTrap, "TrapPort1", lTrapPort1, OFS_TRAP_PORT1, "162", Alias, 0xffffffffu),
    CFG_U8_FIX(kTrap, "TrapVer1", byTrapVer1, OFS_TRAP_VERSION1, "2", Alias, 255),
    CFG_TEXT(kTrap, "TrapServer2", szTrapServer2, OFS_TRAP_SERVER2, ""),
    CFG_U32_FIX(kTrap, "TrapPort2", lTrapPort2, OFS_TRAP_PORT2, "162", Alias, 0xffffffffu),
    CFG_U8_FIX(kTrap, "TrapVer2", byTrapVer2, OFS_TRAP_VERSION2, "2", Alias, 255),
    CFG_U32_FIX(kTrap, "TrapAliveTO", lTrapAliveTO, OFS_TRAP_ALIVE_TO, "0", Alias, 0xffffffffu),
};
#undef CFG_REC

// A single block spans both sections, so one record holds the SNMP and TRAP keys together.
constexpr tstCfgBlock kSnmpBlocks[] = {{kSnmpKeys, CfgCount(kSnmpKeys), {"SNMP", "TRAP"}, 0, 0}};

}  // namespace

// Two control groups: PublishCfgGroup marks both CFG_GROUP_SNMP and CFG_GROUP_SNMPV3 published,
// with the same uptime.
const tstCfgGroupSchema stCfgSNMP = {"SNMP", {&CFG_GROUP_SNMP, &CFG_GROUP_SNMPV3, nullptr}, kSnmpBlocks,
                                     CfgCount(kSnmpBlocks), FillSNMPConfigData, SaveSNMPConfig};

// Zeroes the record and reads both sections from the file.
void GetSNMPConfig(tstSNMPConfig* config) { LoadCfgGroup(stCfgSNMP, config, sizeof *config); }

// Publishes the keys of both sections in one pass.
void FillSNMPConfigData() {
  tstSNMPConfig config;
  GetSNMPConfig(&config);
  PublishCfgGroup(stCfgSNMP, &config);
}

// Fetches both sections' slots from the area and writes them in one edit.
CfgSave SaveSNMPConfig() {
  tstSNMPConfig config;
  return SaveCfgGroup(stCfgSNMP, &config, sizeof config);
}
