/*
 * Derives the device's stratum from a fixed setting, a full or NTP sample's offset, or ageing when
 * no sample came. The offset adds one step per lOffPerStratum ms, the maximum stratum caps it, and
 * the result never exceeds STRATUM_UNSYNCHRONISED. Ageing raises the stratum one step at a time
 * and moves the caller's last-stratum time.
 */
#include "daemon/time/clock_stratum.h"

#include <algorithm>

#include "daemon/time/time_sample.h"

namespace {

constexpr int64_t kAgeingUnitS = 240;
constexpr uint8_t kPartnerSource = 9;

int64_t AbsOffsetMs(const tstTimeS_NS& offset) {
  // E.g. lSec 2 and lNs -300000000 give 1700 ms.
  const int64_t ms = offset.lNs / 1000000 + int64_t{offset.lSec} * 1000;
  return ms < 0 ? -ms : ms;
}

uint8_t Computed(uint8_t sampleType, uint8_t sourceStratum, uint8_t source, const tstTimeS_NS& offset,
                 int64_t* lastStratumTime, int64_t now, uint8_t current, const tstStratumRules& rules) {
  const int64_t maximum = rules.byMaxStratum;
  if (sampleType == SAMPLE_TYPE_FULL) {
    if (rules.lOffPerStratum == 0) return 1;
    // E.g. 1700 ms at 500 ms per step gives 1700 / 500 + 1 = 4, if the maximum allows.
    int64_t stratum = std::min(AbsOffsetMs(offset) / rules.lOffPerStratum + 1, maximum);
    if (source == kPartnerSource) stratum = std::max<int64_t>(stratum, rules.byPartnerStratum + 1);
    return static_cast<uint8_t>(std::min<int64_t>(stratum, STRATUM_UNSYNCHRONISED));
  }
  if (sampleType == SAMPLE_TYPE_NTP) {
    const int64_t stratum =
        rules.lOffPerStratum == 0
            ? sourceStratum + 1
            : std::min(sourceStratum + AbsOffsetMs(offset) / rules.lOffPerStratum + 1, maximum);
    return static_cast<uint8_t>(std::min<int64_t>(stratum, STRATUM_UNSYNCHRONISED));
  }
  // E.g. lTOStratum 5 raises the stratum once per 1200 s without samples; with 0 every later call
  // raises it.
  if (now - *lastStratumTime > int64_t{rules.lTOStratum} * kAgeingUnitS) {
    *lastStratumTime = now;
    if (current < maximum) ++current;
  }
  return current;
}

}  // namespace

uint8_t CalcStratum(uint8_t sampleType, uint8_t sourceStratum, uint8_t source,
                    const tstTimeS_NS& offset, int64_t* lastStratumTime, int64_t now,
                    uint8_t currentStratum, const tstStratumRules& rules) {
  const uint8_t stratum =
      rules.byFixStratum != 0
          ? rules.byFixStratum
          : Computed(sampleType, sourceStratum, source, offset, lastStratumTime, now, currentStratum, rules);
  return std::min(stratum, STRATUM_UNSYNCHRONISED);
}
