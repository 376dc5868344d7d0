// TZ_SRV: the time-zone server.
#include "daemon/config/config_schema.h"
#include "daemon/config/configuration.h"
#include "shared_data/change_protocol.h"
#include "shared_data/data_offsets.h"

namespace {

// The block has only this section, so every row uses section index 0.
constexpr const char* kSection = "TZ_SRV";

#define CFG_REC tstTZSrvConfig
// With the Alias rows, a port of 0xffffffff reads as 65534 and a poll of 0xff reads as 6. The list
// row expands to TZSRV_ENTRY_COUNT keys, TZSrv_Entry01 upward, each defaulting to 255.
constexpr tstCfgKey kTZSrvKeys[] = {
    CFG_U8(0, "TZSrv_Mode", byMode, OFS_TZSERVER_MODE, "0"),
    CFG_TEXT(0, "TZSrv_MC_IP", szMcastIP, OFS_TZSERVER_MCAST_IP, ""),
    CFG_U32_FIX(0, "TZSrv_MC_Port", lMcastPort, OFS_TZSERVER_MCAST_PORT, "65534", Alias, 0xffffffffu),
    CFG_U8_FIX(0, "TZSrv_Poll", byPoll, OFS_TZSERVER_POLL, "6", Alias, 0xff),
    CFG_U8(0, "TZSrv_TTL", byTTL, OFS_TZSERVER_TTL, "1"),
    CFG_U32(0, "TZSrv_TOTable", lTOTable, OFS_TZSERVER_TOTABLE, "60"),
    CFG_U8(0, "TZSrv_TOEntry", byTOEntry, OFS_TZSERVER_TOENTRY, "1"),
    CFG_LIST(0, "TZSrv_Entry%02i", abyEntry, TZSRV_ENTRY_COUNT, OFS_TZSERVER_TZTABLE, "255"),
};
#undef CFG_REC

constexpr tstCfgBlock kTZSrvBlocks[] = {{kTZSrvKeys, CfgCount(kTZSrvKeys), {kSection}, 0, 0}};

}  // namespace

const tstCfgGroupSchema stCfgTZSERVER = {"TZSERVER", {&CFG_GROUP_TZSERVER, nullptr, nullptr}, kTZSrvBlocks,
                                         CfgCount(kTZSrvBlocks), FillTZSrvConfigData, SaveTZSrvConfig};

void GetTZSrvConfig(tstTZSrvConfig* config) {
  CConfigReadLock lock;
  LoadCfgGroup(stCfgTZSERVER, config, sizeof *config);
  // Without a multicast group the server stays idle.
  if (ReadConfigFile(kSection, "TZSrv_MC_IP") == nullptr) config->byMode = 0;
}

void FillTZSrvConfigData() {
  tstTZSrvConfig config;
  GetTZSrvConfig(&config);
  PublishCfgGroup(stCfgTZSERVER, &config);
}

CfgSave SaveTZSrvConfig() {
  tstTZSrvConfig config;
  // No corrections are made when saving. SaveCfgGroup fetches from the area, stores into the ini
  // and writes the file.
  return SaveCfgGroup(stCfgTZSERVER, &config, sizeof config);
}
