// TIMESOURCE and TIME_ADJ: time source, stratum rules, source offset, leap
// second and clock regulation.
#include "daemon/config/config_schema.h"
#include "daemon/config/configuration.h"
#include "platform/clock.h"
#include "shared_data/change_protocol.h"
#include "shared_data/data_offsets.h"

namespace {

// Indices into the block's section list: 0 selects TIMESOURCE and 1 selects TIME_ADJ. The key rows
// below use these indices.
constexpr uint8_t kSource = 0;
constexpr uint8_t kAdjust = 1;
constexpr const char* kSourceSection = "TIMESOURCE";
// GetTimeParam applies this bound in both directions. A SourceOffset_s of 60 or -60 is kept, while
// 61 or -61 reads as 0.
constexpr int32_t kMaxSourceOffset = 60;  // s

#define CFG_REC tstTimeConfig
// The Max rows cap a read value at 16, so a Fixstratum of 20 reads as 16. SourceOffset_s is
// encoded as U32 even though the offset can be negative. LeapDate carries CFG_CUSTOM_SAVE, so
// StoreCfgGroup skips it.
constexpr tstCfgKey kTimeKeys[] = {
    CFG_U8(kSource, "SourceType", bySourceType, OFS_TIME_SOURCE, "0"),
    CFG_U8(kSource, "SourceSeason", bySourceSeason, OFS_TIME_SOURCE_TZ, "0"),
    CFG_U32(kSource, "TOSource", lTOSource, OFS_TIME_SOURCE_TO, "0"),
    CFG_U8_FIX(kSource, "Fixstratum", byFixStratum, OFS_TIME_CSTRATUM, "0", Max, 16),
    CFG_U8_FIX(kSource, "MaxStratum", byMaxStratum, OFS_TIME_ESTRATUM, "16", Max, 16),
    CFG_U32(kSource, "TOStratum", lTOStratum, OFS_TIME_STRATUM_TO, "24"),
    CFG_U32(kSource, "OffPerStratum", lOffPerStratum, OFS_TIME_STRATUM_OFS, "50"),
    CFG_U32(kSource, "MaxOffTimeOK", lMaxOffTimeOK, OFS_TIME_OK_OFS, "50000"),
    CFG_U32(kSource, "SourceOffset_s", lSourceOffset_s, OFS_TIME_SOURCE_COR_S, "0"),
    CFG_U32(kSource, "SourceOffset_ns", lSourceOffset_ns, OFS_TIME_SOURCE_COR_NS, "0"),
    CFG_U8(kSource, "LeapMode", byLeapMode, OFS_TIME_LEAP_SEC_MODE, "0"),
    CFG_DATE(kSource, "LeapDate", lLeapDate, OFS_TIME_LEAP_SEC_DATE, Date),
    CFG_U8(kAdjust, "Mode", byAdjustMode, OFS_TIME_COR_MODE, "0"),
    CFG_U8(kAdjust, "RTCMode", byRTCMode, OFS_TIME_RTC_MODE, "1"),
    CFG_U32(kAdjust, "CatchUp", lCatchUp, OFS_TIME_MAX_CORR, "100000"),
    CFG_U8(kAdjust, "CoreType", byCoreType, OFS_TIME_QUARTZ_TYP, "0"),
    CFG_U32(kAdjust, "SynchOnlyOfs", lSynchOnlyOfs, OFS_TIME_SYN_ONLY, "0"),
};
#undef CFG_REC

// A single block spans both sections. Both deltas are 0, so each slot and field offset is used
// exactly as listed.
constexpr tstCfgBlock kTimeBlocks[] = {{kTimeKeys, CfgCount(kTimeKeys), {kSourceSection, "TIME_ADJ"}, 0, 0}};

}  // namespace

const tstCfgGroupSchema stCfgTIME = {"TIME", {&CFG_GROUP_TIME, nullptr, nullptr}, kTimeBlocks,
                                     CfgCount(kTimeBlocks), FillTimeConfigData, SaveTimeConfig};

void GetTimeParam(tstTimeConfig* config) {
  CConfigReadLock lock;
  // The read lock is held across the load and the ReadConfigFile checks below. LoadCfgGroup clears
  // the record and applies the defaults and Max corrections.
  LoadCfgGroup(stCfgTIME, config, sizeof *config);
  // The seconds count only together with the nanoseconds, and at most a minute.
  if (ReadConfigFile(kSourceSection, "SourceOffset_ns") == nullptr) {
    config->lSourceOffset_s = 0;
    config->lSourceOffset_ns = 0;
  } else if (config->lSourceOffset_s < -kMaxSourceOffset || config->lSourceOffset_s > kMaxSourceOffset) {
    // An out-of-range seconds value is reset, but the nanoseconds are kept.
    config->lSourceOffset_s = 0;
  }
}

void FillTimeConfigData() {
  tstTimeConfig config;
  GetTimeParam(&config);
  PublishCfgGroup(stCfgTIME, &config);
}

CfgSave SaveTimeConfig() {
  tstTimeConfig config;
  if (!FetchCfgGroup(stCfgTIME, &config, sizeof config)) return CfgSave::Failed;
  CConfigEdit edit;
  // A leap second is kept only for a valid date that is still to come;
  // otherwise the mode is switched off and the old date left in the file.
  const int64_t now = static_cast<int64_t>(plat::Time());
  // Only a non-zero date that is now or later is kept. A date one second in the past switches the
  // leap mode off.
  if (config.lLeapDate != 0 && static_cast<int64_t>(config.lLeapDate) >= now) {
    // Because LeapDate is skipped by StoreCfgGroup, this call is the only place it is written.
    StoreLongToFile(kSourceSection, "LeapDate", config.lLeapDate);
  } else {
    // Only the local record changes here. StoreCfgGroup then writes LeapMode as 0.
    config.byLeapMode = 0;
  }
  StoreCfgGroup(edit, stCfgTIME, &config);
  return edit.Commit();
}
