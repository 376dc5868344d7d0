// DCF_OUT (the main DCF output) and DCF1_OUT (time channel 1).
#include "daemon/config/config_schema.h"
#include "daemon/config/configuration.h"
#include "shared_data/change_protocol.h"
#include "shared_data/data_offsets.h"

namespace {

// CFG_REC is defined just around each key table and undefined after it, so each table names its
// own record.
#define CFG_REC tstDCFOutConfig
// Both outputs use the same key names; they are told apart only by their section, DCF_OUT or
// DCF1_OUT, in the block tables below.
constexpr tstCfgKey kDCFKeys[] = {
    CFG_U8(0, "DCF_Outmode", byMode, OFS_DCF_MODE, "0"),
    CFG_U8(0, "DCF_OutSeason", bySeason, OFS_DCF_TZ, "0"),
};
#undef CFG_REC

#define CFG_REC tstDCF1OutConfig
constexpr tstCfgKey kDCF1Keys[] = {
    CFG_U8(0, "DCF_Outmode", byMode, OFS_DCF1_MODE, "0"),
    CFG_U8(0, "DCF_OutSeason", bySeason, OFS_DCF1_TZ, "0"),
    CFG_U8(0, "DCF_OutPulseType", byPulseType, OFS_DCF1_PULSE_TYPE, "0"),
    CFG_U32(0, "DCF_OutPulseTime", lPulseTime, OFS_DCF1_PULSE_TIME, "100"),
    CFG_U32(0, "DCF_OutPulsePeriod", lPulsePeriod, OFS_DCF1_PULSE_PERIOD, "1"),
    CFG_U32(0, "DCF_OutCorrection", lCorrection, OFS_DCF1_CORRECTION, "0"),
    CFG_U32(0, "DCF_Outfrequency", lFrequency, OFS_DCF1_FREQUENCY, "1000"),
};
#undef CFG_REC

constexpr tstCfgBlock kDCFBlocks[] = {{kDCFKeys, CfgCount(kDCFKeys), {"DCF_OUT"}, 0, 0}};
constexpr tstCfgBlock kDCF1Blocks[] = {{kDCF1Keys, CfgCount(kDCF1Keys), {"DCF1_OUT"}, 0, 0}};

}  // namespace

// These schemas are the only link between the key tables and the generic load, publish and save
// calls below.
const tstCfgGroupSchema stCfgDCF = {"DCF", {&CFG_GROUP_DCF, nullptr, nullptr}, kDCFBlocks,
                                    CfgCount(kDCFBlocks), FillDCF_OUTConfigData, SaveDCF_OUTConfig};
const tstCfgGroupSchema stCfgDCF1 = {"DCF1", {&CFG_GROUP_DCF1, nullptr, nullptr}, kDCF1Blocks,
                                     CfgCount(kDCF1Blocks), FillDCF1_OUTConfigData, SaveDCF1_OUTConfig};

void GetDCF_OUTConfig(tstDCFOutConfig* config) { LoadCfgGroup(stCfgDCF, config, sizeof *config); }

// Loads into a local record and publishes that same record.
void FillDCF_OUTConfigData() {
  tstDCFOutConfig config;
  GetDCF_OUTConfig(&config);
  PublishCfgGroup(stCfgDCF, &config);
}

CfgSave SaveDCF_OUTConfig() {
  // The local record is scratch space of the right size for SaveCfgGroup; it is not filled here
  // before the call.
  tstDCFOutConfig config;
  return SaveCfgGroup(stCfgDCF, &config, sizeof config);
}

void GetDCF1_OUTConfig(tstDCF1OutConfig* config) { LoadCfgGroup(stCfgDCF1, config, sizeof *config); }

// Same order as for DCF_OUT: load, then publish.
void FillDCF1_OUTConfigData() {
  tstDCF1OutConfig config;
  GetDCF1_OUTConfig(&config);
  PublishCfgGroup(stCfgDCF1, &config);
}

CfgSave SaveDCF1_OUTConfig() {
  tstDCF1OutConfig config;
  return SaveCfgGroup(stCfgDCF1, &config, sizeof config);
}
