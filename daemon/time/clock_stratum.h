// The device's own stratum from the samples and their age.
#pragma once

#include <cstdint>

#include "daemon/time/clock_time_ns.h"

// What the stratum depends on besides the sample.
struct tstStratumRules {
  uint8_t byFixStratum;     // 0 = computed
  uint8_t byMaxStratum;
  uint32_t lTOStratum;      // ageing: one step per TOStratum x 240 s
  uint32_t lOffPerStratum;  // ms of offset per stratum step, 0 = offset ignored
  uint8_t byPartnerStratum; // stratum the redundancy partner reports (source 9)
};

// The stratum after a sample of the given type (SAMPLE_TYPE_FULL,
// SAMPLE_TYPE_NTP; any other type counts as no new sample):
// - full sample: min(|offset ms| / OffPerStratum + 1, maximum) (1 with
//   OffPerStratum 0), for source 9 at least the partner's stratum + 1;
// - NTP sample: min(source stratum + |offset ms| / OffPerStratum + 1,
//   maximum) (source stratum + 1 with OffPerStratum 0);
// - no new sample: the current stratum, raised by 1 while below the maximum
//   each time more than TOStratum x 240 s passed since *lastStratumTime (the
//   last sample or raise), which then becomes now.
// A fixed stratum wins; the result is never above 16.
uint8_t CalcStratum(uint8_t sampleType, uint8_t sourceStratum, uint8_t source,
                    const tstTimeS_NS& offset, int64_t* lastStratumTime, int64_t now,
                    uint8_t currentStratum, const tstStratumRules& rules);
