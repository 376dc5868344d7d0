// SWITCH: the switching programs, their locked channels and the
// astronomical and alarm-input functions.
#include "daemon/config/config_schema.h"
#include "daemon/config/configuration.h"
#include "shared_data/change_protocol.h"
#include "shared_data/data_offsets.h"

namespace {

// Shared by the key block and StoreLockState, so both write the same section.
constexpr const char* kSection = "SWITCH";
// A 12-byte slot for the 13-byte record field: a 12-character name plus its terminator.
constexpr uint16_t kFileNameSlot = CFG_FILE_NAME_LEN - 1;

#define CFG_REC tstSwitchConfig
// LockState and InitChannelState have CFG_NO_SLOT: ForEachSlotKey skips them, so they are loaded
// from the file but neither published, fetched nor stored by SaveSwitchConfig; StoreLockState
// writes them. The signed lead and follow fields use 16-bit encoding, so a value whose low 16 bits
// are 0xffff reads back as -1.
constexpr tstCfgKey kSwitchKeys[] = {
    CFG_U8(0, "Switch_Season", bySeason, OFS_SWITCH_TZ, "0"),
    CFG_TEXT_EX(0, "ProgFile", szProgFile, OFS_SWITCH_PROGFILE, kFileNameSlot, "", 0),
    // The channel sets belong to the switching thread: not published.
    CFG_MASK(0, "LockState", abyLockState, CFG_NO_SLOT, CFG_MASK_NONE),
    CFG_MASK(0, "InitChannelState", abyInitChannelState, CFG_NO_SLOT, CFG_MASK_NONE),
    CFG_U8(0, "Switch_FuncChan", byFuncChan, OFS_SWITCH_FUNCT_CHANNEL, "0"),
    CFG_U8(0, "Switch_FuncComb", byFuncComb, OFS_SWITCH_FUNCT_COMB, "0"),
    CFG_FLOAT(0, "Switch_lon", fLon, OFS_SWITCH_FUNCT_LON, "0"),
    CFG_FLOAT(0, "Switch_lat", fLat, OFS_SWITCH_FUNCT_LAT, "0"),
    CFG_U16(0, "Switch_lead1", nLead1, OFS_SWITCH_FUNCT_LEAD1, "0"),
    CFG_U16(0, "Switch_fol1", nFol1, OFS_SWITCH_FUNCT_FOL1, "0"),
    CFG_U16(0, "Switch_lead2", nLead2, OFS_SWITCH_FUNCT_LEAD2, "0"),
    CFG_U16(0, "Switch_fol2", nFol2, OFS_SWITCH_FUNCT_FOL2, "0"),
    CFG_U8(0, "Switch_AlarmIn1", byAlarmIn1, OFS_SWITCH_IN_CHAN1, "0"),
    CFG_U8(0, "Switch_Comb1", byComb1, OFS_SWITCH_IN_COMB1, "0"),
};
#undef CFG_REC

// One block with both deltas 0.
constexpr tstCfgBlock kSwitchBlocks[] = {{kSwitchKeys, CfgCount(kSwitchKeys), {kSection}, 0, 0}};

}  // namespace

const tstCfgGroupSchema stCfgSWITCH = {"SWITCH", {&CFG_GROUP_SWITCH, nullptr, nullptr}, kSwitchBlocks,
                                       CfgCount(kSwitchBlocks), FillSwitchConfigData, SaveSwitchConfig};

// The record gets the channel sets too, since loading covers every key.
void GetSwitchConfig(tstSwitchConfig* config) { LoadCfgGroup(stCfgSWITCH, config, sizeof *config); }

void FillSwitchConfigData() {
  tstSwitchConfig config;
  GetSwitchConfig(&config);
  PublishCfgGroup(stCfgSWITCH, &config);
}

// The channel sets are not fetched, so this save writes neither of them.
CfgSave SaveSwitchConfig() {
  tstSwitchConfig config;
  return SaveCfgGroup(stCfgSWITCH, &config, sizeof config);
}

// Both channel sets are written while edit is open, and its Commit gives the result.
CfgSave StoreLockState(const tstSwitchConfig* config) {
  CConfigEdit edit;
  StoreChannelState(config->abyLockState, kSection, "LockState");
  StoreChannelState(config->abyInitChannelState, kSection, "InitChannelState");
  return edit.Commit();
}
