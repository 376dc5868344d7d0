// orbsim time: the device's timekeeping as the daemon publishes it in the
// Shared data area (stratum, source, last sample, correction, jitter,
// quality, control voltage, drift, the time bits of the daemon state and the
// alarms that are set).
//
// The area is attached as the menu program attaches it, under the keys of
// ORB_SHM_KEY / ORB_SEM_KEY (run.sh prints the ones of its device); it is
// never created here.
#include <cinttypes>
#include <cstdio>

#include "install/language_files.h"
#include "shared_data/config_data.h"
#include "shared_data/data_offsets.h"
#include "shared_data/shm_keys.h"
#include "sim/orbsim/orbsim_commands.h"

namespace orbsim {
namespace {

constexpr int kAlarmCount = 64;

struct tstBitName {
  uint32_t lBit;
  const char* szName;
};

// The bits of the daemon state word that tell how the device keeps time.
constexpr tstBitName kTimeBits[] = {
    {0x100, "time set"},
    {0x200, "synchronised"},
    {0x400, "slewing"},
    {0x1000, "leap second warning"},
};

const char* SourceName(uint8_t code) {
  switch (code) {
    case 0: return "real-time clock";
    case 1: return "DCF77 receiver";
    case 2: return "GPS receiver";
    case 3: return "NTP";
    case 4: return "external source";
    case 9: return "redundancy partner";
    case 10: return "set by hand";
    default: return "unknown";
  }
}

const char* SampleName(uint8_t type) {
  switch (type) {
    case 0: return "none";
    case 1: return "phase only";
    case 2: return "full sample";
    case 3: return "NTP sample";
    case 4: return "NTP sample (backup or slave)";
    default: return "unknown";
  }
}

int32_t Long(CConfigData& area, int32_t offset) {
  int32_t value = 0;
  area.GetConfigLong(offset, &value);
  return value;
}

uint8_t Byte(CConfigData& area, int32_t offset) {
  uint8_t value = 0;
  area.GetConfigByte(offset, &value);
  return value;
}

void ShowState(uint32_t state) {
  std::printf("state:       0x%08" PRIx32 "\n", state);
  for (const tstBitName& bit : kTimeBits) {
    std::printf("  0x%04" PRIx32 " %-20s %s\n", bit.lBit, bit.szName, (state & bit.lBit) != 0 ? "on" : "off");
  }
}

void ShowAlarms(CConfigData& area) {
  uint8_t bits[kAlarmCount / 8] = {};
  area.GetConfigData(OFS_ALSTATE_ALARMS, bits, sizeof bits);
  std::printf("alarms set:");
  bool any = false;
  for (int n = 0; n < kAlarmCount; ++n) {
    if ((bits[n / 8] & (1u << (n % 8))) == 0) continue;
    std::printf("\n  %2d %s", n, install::AlarmName(0, n).c_str());
    any = true;
  }
  std::printf("%s\n", any ? "" : "  none");
}

void Show(CConfigData& area) {
  const uint8_t source = Byte(area, OFS_TINFO_SOURCETYPE);
  const uint8_t sample = Byte(area, OFS_TINFO_SAMPLETYPE);
  const int32_t correctionUs = Long(area, OFS_TINFO_SOFFSET_US);
  std::printf("stratum:     %u\n", static_cast<unsigned>(Byte(area, OFS_TINFO_STRATUM)));
  std::printf("source:      %u (%s)\n", static_cast<unsigned>(source), SourceName(source));
  std::printf("sample:      %u (%s)\n", static_cast<unsigned>(sample), SampleName(sample));
  std::printf("offset:      %" PRId32 " s %" PRId32 " us (last sample, source - device)\n",
              Long(area, OFS_TINFO_OFFSET_S), Long(area, OFS_TINFO_OFFSET_US));
  if (correctionUs == INT32_MAX) {
    std::printf("correction:  none yet\n");
  } else {
    std::printf("correction:  %" PRId32 " us (still to correct)\n", correctionUs);
  }
  std::printf("jitter:      %" PRId32 " ns\n", Long(area, OFS_TINFO_JITTER));
  std::printf("quality:     %u %%\n", static_cast<unsigned>(Byte(area, OFS_TINFO_SQUALI)));
  std::printf("control:     %" PRId32 " mV\n", Long(area, OFS_TINFO_CORR_V));
  std::printf("drift:       %.4f ppb (last correction at %" PRId32 ")\n", Long(area, OFS_TINFO_LASTDRIFT) / 10.0,
              Long(area, OFS_TINFO_LASTQCORR));
  uint32_t state = 0;
  area.GetConfigLong(OFS_ORB_STATE, &state);
  ShowState(state);
  ShowAlarms(area);
}

}  // namespace

int Time(const sim::Board&, const Args& args) {
  if (!args.empty()) return UsageError("usage: orbsim time");
  CConfigData area;
  if (!area.CreateConfigDataBuffer(false)) {
    const tstShmKeys keys = GetShmKeys();
    std::fprintf(stderr,
                 "orbsim: no Shared data area under the keys shm 0x%x, sem 0x%x (is the daemon running? set %s and "
                 "%s as run.sh prints them)\n",
                 static_cast<unsigned>(keys.lShmKey), static_cast<unsigned>(keys.lSemKey), SHM_KEY_ENV, SEM_KEY_ENV);
    return kFailed;
  }
  Show(area);
  return kOk;
}

}  // namespace orbsim
