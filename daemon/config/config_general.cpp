// GENERAL and ALARM: language, local season, supply test, password, alarm
// relay mask and alarm input.
#include "daemon/config/config_schema.h"
#include "daemon/config/configuration.h"
#include "shared_data/change_protocol.h"
#include "shared_data/data_offsets.h"

namespace {

// Section indexes into the block's list at 865: 0 is GENERAL, 1 is ALARM, so one record spans both
// sections.
constexpr uint8_t kGeneral = 0;
constexpr uint8_t kAlarm = 1;

#define CFG_REC tstGenConfig
constexpr tstCfgKey kGenKeys[] = {
    CFG_U8(kGeneral, "Language", byLanguage, OFS_GEN_LANG, "0"),
    CFG_U8(kGeneral, "InternalSeason", byInternalSeason, OFS_GEN_LOC_TZ, "0"),
    CFG_U8(kGeneral, "Power", byPower, OFS_GEN_POWER, "0"),
    CFG_TEXT_EX(kGeneral, "Password", szPassword, OFS_GEN_PASSWORD, 16, "karutime", CFG_EMPTY_IS_DEFAULT),
    CFG_MASK(kAlarm, "Relaymask", abyRelayMask, OFS_AL_RELAY_MASK, CFG_MASK_ALL),
    CFG_U8(kAlarm, "AlarmInput", byAlarmInput, OFS_AL_INPUT, "0"),
};
#undef CFG_REC

constexpr tstCfgBlock kGenBlocks[] = {{kGenKeys, CfgCount(kGenKeys), {"GENERAL", "ALARM"}, 0, 0}};

}  // namespace

// Two groups, GEN and AL, in the same order as the two sections.
const tstCfgGroupSchema stCfgGEN = {
    "GEN", {&CFG_GROUP_GEN, &CFG_GROUP_AL, nullptr}, kGenBlocks, CfgCount(kGenBlocks), FillGenConfigData, SaveGenConfig};

void GetGenParam(tstGenConfig* config) { LoadCfgGroup(stCfgGEN, config, sizeof *config); }

void FillGenConfigData() {
  tstGenConfig config;
  GetGenParam(&config);
  PublishCfgGroup(stCfgGEN, &config);
  // The login password is set from the value just loaded, after publishing.
  SetORBPasswd(config.szPassword);
}

CfgSave SaveGenConfig() {
  tstGenConfig config;
  const CfgSave result = SaveCfgGroup(stCfgGEN, &config, sizeof config);
  // On Failed the login password is left as it was; on Partly a value may have been refused.
  if (result == CfgSave::Failed) return result;
  // The login password follows the file (an empty password reads as the default).
  GetGenParam(&config);
  SetORBPasswd(config.szPassword);
  return result;
}
