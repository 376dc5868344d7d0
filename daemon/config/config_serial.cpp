// SERIAL1_LINE and SERIAL2_LINE: the serial time lines.
#include "daemon/config/config_schema.h"
#include "daemon/config/configuration.h"
#include "shared_data/change_protocol.h"
#include "shared_data/data_offsets.h"

namespace {

// The telegram file name takes 12 bytes in the area. Line 2's slot is only
// 4 bytes long; its name runs on into the reserved bytes that follow it.
constexpr uint16_t kFileNameSlot = CFG_FILE_NAME_LEN - 1;
static_assert(OFS_SERIAL2_TELEFILE + kFileNameSlot <= OFS_SERIAL2_RESERVE + 20, "line 2 file name fits");

#define CFG_REC tstSerialLineConfig
constexpr tstCfgKey kSerialKeys[] = {
    CFG_U8(0, "SerialMode", byMode, OFS_SERIAL1_MODE, "0"),
    CFG_U8(0, "SerialSeason", bySeason, OFS_SERIAL1_TZ, "0"),
    CFG_U8(0, "ComMode", byComMode, OFS_SERIAL1_COM_MODE, "0"),
    CFG_U8(0, "UART_Mode", byUARTMode, OFS_SERIAL1_COM_PARAM, "0"),
    CFG_TEXT_EX(0, "TeleFile", szTeleFile, OFS_SERIAL1_TELEFILE, kFileNameSlot, "", 0),
};
#undef CFG_REC

constexpr int32_t kLine2Delta = OFS_SERIAL2_MODE - OFS_SERIAL1_MODE;
static_assert(OFS_SERIAL2_TELEFILE - OFS_SERIAL1_TELEFILE == kLine2Delta, "line 2 slots follow line 1's");

constexpr tstCfgBlock kSerial1Blocks[] = {{kSerialKeys, CfgCount(kSerialKeys), {"SERIAL1_LINE"}, 0, 0}};
constexpr tstCfgBlock kSerial2Blocks[] = {{kSerialKeys, CfgCount(kSerialKeys), {"SERIAL2_LINE"}, kLine2Delta, 0}};

}  // namespace

const tstCfgGroupSchema stCfgSERIAL1 = {"SERIAL1", {&CFG_GROUP_SERIAL1, nullptr, nullptr}, kSerial1Blocks,
                                        CfgCount(kSerial1Blocks), FillSerial1ConfigData, SaveSerial1Config};
const tstCfgGroupSchema stCfgSERIAL2 = {"SERIAL2", {&CFG_GROUP_SERIAL2, nullptr, nullptr}, kSerial2Blocks,
                                        CfgCount(kSerial2Blocks), FillSerial2ConfigData, SaveSerial2Config};

void GetSerial1Config(tstSerialLineConfig* config) { LoadCfgGroup(stCfgSERIAL1, config, sizeof *config); }
void GetSerial2Config(tstSerialLineConfig* config) { LoadCfgGroup(stCfgSERIAL2, config, sizeof *config); }

namespace {

// Shared by both lines: the group passed in picks the section and slot offsets.
void FillSerial(const tstCfgGroupSchema& group) {
  tstSerialLineConfig config;
  LoadCfgGroup(group, &config, sizeof config);
  PublishCfgGroup(group, &config);
}

// Fetches the group's slots into a zeroed record, then writes it to the group's section.
CfgSave SaveSerial(const tstCfgGroupSchema& group) {
  tstSerialLineConfig config;
  return SaveCfgGroup(group, &config, sizeof config);
}

}  // namespace

void FillSerial1ConfigData() { FillSerial(stCfgSERIAL1); }
void FillSerial2ConfigData() { FillSerial(stCfgSERIAL2); }
CfgSave SaveSerial1Config() { return SaveSerial(stCfgSERIAL1); }
CfgSave SaveSerial2Config() { return SaveSerial(stCfgSERIAL2); }
