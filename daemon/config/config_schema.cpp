// All groups of the configuration file, published together at start.
#include "daemon/config/config_schema.h"

#include "daemon/config/configuration.h"
#include "daemon/core/versions.h"
#include "shared_data/config_data.h"
#include "shared_data/data_offsets.h"

namespace {

// This order is both the order FillConfigData publishes the groups in and the order ConfigSchema
// returns.
const tstCfgGroupSchema* const kGroups[] = {
    &stCfgTIME,  &stCfgDCF,      &stCfgSERIAL1, &stCfgSERIAL2, &stCfgLINE1, &stCfgLINE2,
    &stCfgDCF1,  &stCfgSINEC,    &stCfgTZSERVER, &stCfgSWITCH, &stCfgRED,   &stCfgGEN,
    &stCfgMAIL,  &stCfgSNMP,     &stCfgNTP,     &stCfgNW,      &stCfgSERVICE,
};

// The one-shot request slots, all set to 0 by InitSystemConfigData after FillConfigData has
// published every group.
constexpr int32_t kSystemRequests[] = {OFS_SYSTEM_UPDATE,  OFS_SYSTEM_BACKUP,  OFS_SYSTEM_RESTORE,
                                       OFS_SYSTEM_DEFAULT, OFS_SYSTEM_RESTART, OFS_SYSTEM_ALL_CHANGED};

}  // namespace

// count receives the number of entries, 17; the returned array is static and outlives the call.
const tstCfgGroupSchema* const* ConfigSchema(size_t* count) {
  *count = sizeof kGroups / sizeof kGroups[0];
  return kGroups;
}

void FillConfigData() {
  for (const tstCfgGroupSchema* group : kGroups) group->pfnFill();
  FillVersionsData();
  InitSystemConfigData();
}

void InitSystemConfigData() {
  // Without the shared area there is nothing to clear.
  if (poConfigData == nullptr) return;
  for (int32_t request : kSystemRequests) poConfigData->SetConfigByte(request, 0);
}
