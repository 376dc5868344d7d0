/*
 * Writes a configuration group's control slots through CConfigData: after the daemon republishes a
 * group, after it applies edited values, and when one reader clears its UPDATE bit. Each function
 * writes slots in the order shown, and both marking functions set CHANGED to none first.
 */
#include "shared_data/change_protocol.h"

#include "shared_data/config_data.h"

void MarkGroupPublished(CConfigData& data, const tstConfigGroup& group, uint32_t uptime) {
  data.SetConfigByte(group.lChanged, GROUP_CHANGED_NONE);
  data.SetConfigByte(group.lUpdate, 0);
  data.SetConfigLong(group.lUpdTime, static_cast<int32_t>(uptime));
}

void MarkGroupApplied(CConfigData& data, const tstConfigGroup& group, uint32_t uptime) {
  data.SetConfigByte(group.lChanged, GROUP_CHANGED_NONE);
  data.SetConfigLong(group.lUpdTime, static_cast<int32_t>(uptime));
  data.SetConfigByte(group.lUpdate, GROUP_UPDATE_HANDLED);
}

// Reads UPDATE and writes it back without the given bit, passing nolock to both calls; for example
// UPDATE 3 with GROUP_UPDATE_MENU_BIT 0x2 leaves 1, and a bit already clear leaves the byte as it
// was.
void ClearGroupUpdateBit(CConfigData& data, const tstConfigGroup& group, uint8_t bit, int nolock) {
  uint8_t update = 0;
  data.GetConfigByte(group.lUpdate, &update, nolock);
  data.SetConfigByte(group.lUpdate, static_cast<uint8_t>(update & ~bit), nolock);
}
