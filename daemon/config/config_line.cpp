// LINE_n, KARULINE_n and IMP_LINE_n: the two slave-clock lines. Line 1 of
// older single-line files is read from LINE, KARULINE and IMP_LINE as long
// as LINE_1 has no Line_Type; saving always writes the numbered sections.
#include <cstring>

#include "daemon/config/config_codec.h"
#include "daemon/config/config_schema.h"
#include "daemon/config/configuration.h"
#include "shared_data/change_protocol.h"
#include "shared_data/config_data.h"
#include "shared_data/data_offsets.h"

namespace {

// Section indices: a key's first field picks that entry of its block's aszSections, so 0 reads
// LINE_n, 1 KARULINE_n and 2 IMP_LINE_n, or LINE, KARULINE and IMP_LINE in the old block.
constexpr uint8_t kLine = 0;
constexpr uint8_t kKaruLine = 1;
constexpr uint8_t kImpLine = 2;

#define CFG_REC tstLineConfig
constexpr tstCfgKey kLineKeys[] = {
    CFG_U8(kLine, "Line_Type", byLineType, OFS_LINE1_TYPE, "0"),
    CFG_U8(kLine, "Line_Mode", byLineMode, OFS_LINE1_MODE, "0"),
    CFG_U8(kLine, "Line_Season", byLineSeason, OFS_LINE1_TZ, "0"),
    CFG_U16(kLine, "Line_AlarmCurrent", wAlarmCurrent, OFS_LINE1_ALCURRENT, "0"),
    CFG_U8(kKaruLine, "KRL_ClockFunktion", byKRLClockFunction, OFS_KRL1_CLOCKFUNCTION, "0"),
    CFG_U8(kKaruLine, "KRL_ClockSecFunktion", byKRLClockSecFunction, OFS_KRL1_CLOCKSECFUNCTION, "0"),
    CFG_U8(kKaruLine, "KRL_Switch", byKRLSwitch, OFS_KRL1_SWITCH, "0"),
    CFG_U8(kKaruLine, "KRL_WorldTime", byKRLWorldTime, OFS_KRL1_WORLDTIME, "0"),
    CFG_LIST(kKaruLine, "KRL_TZ_Entry%02i", abyKRLTZTable, KRL_TZ_ENTRY_COUNT, OFS_KRL1_TZTABLE, "255"),
    CFG_U8(kImpLine, "IMP_ClockFunktion", byIMPClockFunction, OFS_IMP1_CLOCKFUNCTION, "0"),
    CFG_DATE(kImpLine, "IMP_LineTime", lIMPLineTime, OFS_IMP1_LINE_TIME, DateOrEmpty),
    CFG_U16_FIX(kImpLine, "IMP_Pulse", wIMPPulse, OFS_IMP1_PULSE, "300", Floor10, 0),
    CFG_U16_FIX(kImpLine, "IMP_Pause", wIMPPause, OFS_IMP1_PAUSE, "300", Floor10, 0),
    CFG_U8(kImpLine, "IMP_CatchUp", byIMPCatchUp, OFS_IMP1_CATCH_UP, "0"),
};
#undef CFG_REC

constexpr int32_t kLine2Delta = OFS_LINE2_TYPE - OFS_LINE1_TYPE;
static_assert(OFS_KRL2_CLOCKSECFUNCTION - OFS_KRL1_CLOCKSECFUNCTION == kLine2Delta, "line 2 slots");
static_assert(OFS_IMP2_CATCH_UP - OFS_IMP1_CATCH_UP == kLine2Delta, "line 2 slots");

constexpr tstCfgBlock kLine1Blocks[] = {
    {kLineKeys, CfgCount(kLineKeys), {"LINE_1", "KARULINE_1", "IMP_LINE_1"}, 0, 0}};
constexpr tstCfgBlock kLine2Blocks[] = {
    {kLineKeys, CfgCount(kLineKeys), {"LINE_2", "KARULINE_2", "IMP_LINE_2"}, kLine2Delta, 0}};
constexpr tstCfgBlock kOldLineBlock = {kLineKeys, CfgCount(kLineKeys), {"LINE", "KARULINE", "IMP_LINE"}, 0, 0};

}  // namespace

// The group schemas bind the line number into the fill and save callbacks, so generic code can
// call them without arguments.
const tstCfgGroupSchema stCfgLINE1 = {"LINE1", {&CFG_GROUP_LINE1, nullptr, nullptr}, kLine1Blocks,
                                      CfgCount(kLine1Blocks), [] { FillLineConfigData(1); },
                                      [] { return SaveLineConfig(1); }};
const tstCfgGroupSchema stCfgLINE2 = {"LINE2", {&CFG_GROUP_LINE2, nullptr, nullptr}, kLine2Blocks,
                                      CfgCount(kLine2Blocks), [] { FillLineConfigData(2); },
                                      [] { return SaveLineConfig(2); }};

namespace {

// Any line other than 1 or 2 gives null; the public functions return before using it, and
// StoreLineTime is only reached after that check.
const tstCfgGroupSchema* LineGroup(int line) {
  return line == 1 ? &stCfgLINE1 : line == 2 ? &stCfgLINE2 : nullptr;
}

// The line time as saved: 0 for an invalid date, else cut to the step of
// the line's impulse clocks.
void StoreLineTime(int line, uint32_t seconds, uint8_t clockFunction) {
  // Always writes to the numbered IMP_LINE_n section, even when the values were read from the old
  // IMP_LINE.
  const tstCfgBlock& block = LineGroup(line)->pstBlocks[0];
  StoreLongToFile(block.aszSections[kImpLine], "IMP_LineTime", CutLineTime(seconds, clockFunction));
}

}  // namespace

void GetLineConfig(tstLineConfig* config, int line) {
  const tstCfgGroupSchema* group = LineGroup(line);
  if (group == nullptr) return;
  CConfigReadLock lock;
  const bool old = line == 1 && ReadConfigFile("LINE_1", "Line_Type") == nullptr;
  // Fields that no key of the table covers stay zero instead of keeping stack contents.
  std::memset(config, 0, sizeof *config);
  LoadCfgBlock(ConfigIni(), old ? kOldLineBlock : group->pstBlocks[0], config);
}

void FillLineConfigData(int line) {
  const tstCfgGroupSchema* group = LineGroup(line);
  if (group == nullptr) return;
  tstLineConfig config;
  // Reads from the configuration ini, then writes every key's value into its area slot.
  GetLineConfig(&config, line);
  PublishCfgGroup(*group, &config);
}

CfgSave SaveLineConfig(int line) {
  const tstCfgGroupSchema* group = LineGroup(line);
  tstLineConfig config;
  // The record comes from the shared area; an unknown line or a failed fetch returns Failed before
  // anything is written.
  if (group == nullptr || !FetchCfgGroup(*group, &config, sizeof config)) return CfgSave::Failed;
  CConfigEdit edit;
  // The cut line time and the rest of the group go into the same edit, so Commit stores both
  // together and its result covers both.
  StoreLineTime(line, config.lIMPLineTime, config.byIMPClockFunction);
  StoreCfgGroup(edit, *group, &config);
  return edit.Commit();
}

// Stores only IMP_LineTime, cut the same way; the other line keys in the file stay as they are.
CfgSave SaveLineTimeToConfig(int line) {
  const tstCfgGroupSchema* group = LineGroup(line);
  tstLineConfig config;
  if (group == nullptr || !FetchCfgGroup(*group, &config, sizeof config)) return CfgSave::Failed;
  CConfigEdit edit;
  StoreLineTime(line, config.lIMPLineTime, config.byIMPClockFunction);
  return edit.Commit();
}
