// SINEC: the SINEC H1 time output.
#include "daemon/config/config_schema.h"
#include "daemon/config/configuration.h"
#include "shared_data/change_protocol.h"
#include "shared_data/data_offsets.h"

namespace {

#define CFG_REC tstSinecConfig
// Three byte keys, each 0 when missing from the SINEC section. Their values are only cut to 8
// bits: a file value of 300 loads as 300 & 0xff = 44.
constexpr tstCfgKey kSinecKeys[] = {
    CFG_U8(0, "SinecMode", byMode, OFS_SINEC_MODE, "0"),
    CFG_U8(0, "SinecSeason", bySeason, OFS_SINEC_TZ, "0"),
    CFG_U8(0, "SinecInterface", byInterface, OFS_SINEC_IF, "0"),
};
#undef CFG_REC

// One block with both deltas 0.
constexpr tstCfgBlock kSinecBlocks[] = {{kSinecKeys, CfgCount(kSinecKeys), {"SINEC"}, 0, 0}};

}  // namespace

const tstCfgGroupSchema stCfgSINEC = {"SINEC", {&CFG_GROUP_SINEC, nullptr, nullptr}, kSinecBlocks,
                                      CfgCount(kSinecBlocks), FillSinecConfigData, SaveSinecConfig};

void GetSinecConfig(tstSinecConfig* config) { LoadCfgGroup(stCfgSINEC, config, sizeof *config); }

// File to area: the group is marked published with the current uptime, then each key is written to
// its slot.
void FillSinecConfigData() {
  tstSinecConfig config;
  GetSinecConfig(&config);
  PublishCfgGroup(stCfgSINEC, &config);
}

// Area to file: the slots are fetched into a zeroed record, then stored in the SINEC section.
CfgSave SaveSinecConfig() {
  tstSinecConfig config;
  return SaveCfgGroup(stCfgSINEC, &config, sizeof config);
}
