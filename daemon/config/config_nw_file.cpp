// Static IPv4 addresses from a text file (the network file of a USB stick).
#include <cstdlib>
#include <cstring>

#include "daemon/config/config_codec.h"
#include "daemon/config/configuration.h"
#include "shared_data/config_data.h"
#include "shared_data/data_offsets.h"
#include "src/filehand/pcutils.h"
#include "src/orblog/orb_log.h"

namespace {

// One accepted line form: its tag, the address slot it fills and the DHCP flag it turns off.
struct tstNWFileLine {
  const char* szTag;
  int32_t lOffset;      // the address field
  // Only the address lines switch their interface from DHCP to static.
  int32_t lDHCPOffset;  // DHCP flag cleared by the line, or -1
};

constexpr tstNWFileLine kLines[] = {
    {"IP1:", OFS_NW0_IP_V4, OFS_NW0_DHCP_V4}, {"SUB1:", OFS_NW0_MASK_V4, -1}, {"GW1:", OFS_NW0_GW_V4, -1},
    {"IP2:", OFS_NW1_IP_V4, OFS_NW1_DHCP_V4}, {"SUB2:", OFS_NW1_MASK_V4, -1}, {"GW2:", OFS_NW1_GW_V4, -1},
};

void TakeLine(const char* line) {
  for (const tstNWFileLine& tag : kLines) {
    const size_t len = std::strlen(tag.szTag);
    if (std::strncmp(line, tag.szTag, len) != 0) continue;
    char value[CFG_ADDRESS_LEN];
    CopyTextField(value, sizeof value, line + len);
    poConfigData->SetConfigString(tag.lOffset, value, CFG_ADDRESS_LEN);
    if (tag.lDHCPOffset >= 0) poConfigData->SetConfigByte(tag.lDHCPOffset, 0);
    return;
  }
  // Unmatched lines are logged and skipped; the other lines still apply.
  PrintLogMsgF(LOG_TYPE_ERROR, "SetNWConfigfromFile: invalid line: %s", line);
}

}  // namespace

void SetNWConfigfromFile(FILE* stream) {
  if (stream == nullptr || poConfigData == nullptr) return;
  while (char* line = ReadString(stream)) {
    char* out = line;
    for (const char* in = line; *in != '\0'; ++in) {
      if (*in != '\r' && *in != '\n') *out++ = *in;
    }
    *out = '\0';
    TakeLine(line);
    std::free(line);
  }
  // Flagged as changed after the last line, even when no line matched.
  poConfigData->SetConfigByte(OFS_NW_CHANGED, 1);
}
