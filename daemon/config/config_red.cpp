// REDUNDANT: the redundant pair of devices.
#include "daemon/config/config_schema.h"
#include "daemon/config/configuration.h"
#include "shared_data/change_protocol.h"
#include "shared_data/data_offsets.h"

namespace {

// The key macros below name fields of CFG_REC; it is undefined after the table so each file's
// table can set its own record type.
#define CFG_REC tstStateConfig
// Every key sits in section 0, "REDUNDANT". Port is corrected with Alias 0xffffffff: CorrectNumber
// turns a loaded value of 4294967295 into the default 14338, and any other value passes unchanged.
constexpr tstCfgKey kStateKeys[] = {
    CFG_U8(0, "Mode", byMode, OFS_RED_MODE, "0"),
    CFG_U8(0, "StratumLimit", byStratumLimit, OFS_RED_STRATUM, "16"),
    CFG_U32(0, "OffsetSlave", lOffsetSlave, OFS_RED_MAX_OFS, "1000000"),
    CFG_TEXT(0, "IPAddrORB2", szIPAddrORB2, OFS_RED_IP2, ""),
    CFG_U32_FIX(0, "Port", lPort, OFS_RED_PORT, "14338", Alias, 0xffffffffu),
};
#undef CFG_REC

// One block whose record and area deltas are both 0, so the fields and slots are used as the keys
// give them.
constexpr tstCfgBlock kStateBlocks[] = {{kStateKeys, CfgCount(kStateKeys), {"REDUNDANT"}, 0, 0}};

}  // namespace

const tstCfgGroupSchema stCfgRED = {"RED", {&CFG_GROUP_RED, nullptr, nullptr}, kStateBlocks,
                                    CfgCount(kStateBlocks), FillStateConfigData, SaveStateConfig};

// LoadCfgGroup zeroes the record first, then fills every key from the file, taking the key's
// default where the file has none.
void GetStateParam(tstStateConfig* config) { LoadCfgGroup(stCfgRED, config, sizeof *config); }

void FillStateConfigData() {
  tstStateConfig config;
  GetStateParam(&config);
  PublishCfgGroup(stCfgRED, &config);
}

// The record is fetched from the shared area (zeroed first), then written to the REDUNDANT
// section; the result is that of the edit's Commit.
CfgSave SaveStateConfig() {
  tstStateConfig config;
  return SaveCfgGroup(stCfgRED, &config, sizeof config);
}
