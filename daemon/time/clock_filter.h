// Jitter filters and the quality of the time source.
#pragma once

#include <cstdint>

constexpr uint8_t QUALITY_MAX = 105;      // internal limit
constexpr uint8_t QUALITY_PUBLISHED_MAX = 100;

// What both filters keep between samples.
struct tstJitterState {
  int32_t lPrevOffsetNs;  // previous offset (moved along while slewing)
  int32_t lJitterNs;      // previous - offset, wrapped to +-0.5 s
  uint8_t byQuality;      // 0..105
};

// Both filters set lJitterNs and take the offset as the new previous one;
// d = |previous - offset| is that of the old previous offset, and
// t = factor x maxCorrDrift.
// Low-quality source (DCF77): an outlier (d >= t, d >= 25 ms, d <= 10^9 - t,
// d <= 975000000) lowers the quality by 1 and gives 0; a good sample raises
// it by 2 (at most 105) and gives 1.
int NsJitterFilterLQSource(int32_t offsetNs, uint32_t factor, uint32_t maxCorrDrift, tstJitterState* s);
// High-quality source: an outlier (t <= d <= 10^9 - t) gives 0 and leaves the
// quality; a good sample raises it by 3 (10 for source 4), at most 105, and
// gives 1.
int NsJitterFilterHQSource(int32_t offsetNs, uint32_t factor, uint32_t maxCorrDrift, uint8_t source,
                           tstJitterState* s);

// Quality of an NTP source from its 8-bit reach register: 12 x (set bits) +
// 17, at most 101; 1 when no bit is set.
uint8_t QualityFromReach(uint8_t reach);

// One step of quality decay: by 1, or for the external source (4) by 10 every
// `period` steps (pass counter in *counter), to 0 once it falls below the
// step or, after wrapping, lies above `wrapLimit` (0 = no such check).
uint8_t DecayQuality(uint8_t quality, uint8_t source, uint32_t period, uint8_t wrapLimit, uint32_t* counter);
