/*
 * Filters offset samples for jitter and tracks a source quality from 0 to QUALITY_MAX. Both jitter
 * filters first use TakeOffset to store the wrapped difference to the previous offset and the new
 * previous offset in tstJitterState. They then judge the sample by the size of that jump and raise
 * or lower the quality. QualityFromReach and DecayQuality set or lower the quality apart from the
 * filters.
 */
#include "daemon/time/clock_filter.h"

#include <algorithm>

#include "daemon/time/clock_time_ns.h"

namespace {

constexpr int64_t kLQMinJumpNs = 25000000;
constexpr int64_t kLQMaxJumpNs = 975000000;
constexpr uint8_t kExternalSource = 4;
constexpr uint8_t kExternalDecay = 10;

// Records the jitter and the new previous offset; returns d.
int64_t TakeOffset(int32_t offsetNs, tstJitterState* s) {
  const int64_t diff = int64_t{s->lPrevOffsetNs} - offsetNs;
  s->lJitterNs = WrapHalfSecond(diff);
  s->lPrevOffsetNs = offsetNs;
  return diff < 0 ? -diff : diff;
}

uint8_t Raise(uint8_t quality, int step) {
  return static_cast<uint8_t>(std::min<int>(quality + step, QUALITY_MAX));
}

}  // namespace

int NsJitterFilterLQSource(int32_t offsetNs, uint32_t factor, uint32_t maxCorrDrift, tstJitterState* s) {
  const int64_t d = TakeOffset(offsetNs, s);
  const int64_t t = int64_t{factor} * maxCorrDrift;
  // Only jumps between t and one second minus t count as outliers, so jumps near a whole second
  // pass. Example: with t = 10 ms, d = 30 ms is an outlier.
  if (d >= t && d >= kLQMinJumpNs && d <= NS_PER_SECOND - t && d <= kLQMaxJumpNs) {
    if (s->byQuality > 0) --s->byQuality;
    return 0;
  }
  s->byQuality = Raise(s->byQuality, 2);
  return 1;
}

int NsJitterFilterHQSource(int32_t offsetNs, uint32_t factor, uint32_t maxCorrDrift, uint8_t source,
                           tstJitterState* s) {
  const int64_t d = TakeOffset(offsetNs, s);
  const int64_t t = int64_t{factor} * maxCorrDrift;
  if (t <= d && d <= NS_PER_SECOND - t) return 0;
  s->byQuality = Raise(s->byQuality, source == kExternalSource ? kExternalDecay : 3);
  return 1;
}

uint8_t QualityFromReach(uint8_t reach) {
  int bits = 0;
  // Each pass clears the lowest set bit; reach 0xFF has 8 bits, giving 113, which is capped to
  // 101.
  for (uint8_t r = reach; r != 0; r = static_cast<uint8_t>(r & (r - 1))) ++bits;
  if (bits == 0) return 1;
  return static_cast<uint8_t>(std::min(12 * bits + 17, 101));
}

uint8_t DecayQuality(uint8_t quality, uint8_t source, uint32_t period, uint8_t wrapLimit, uint32_t* counter) {
  if (source != kExternalSource) return quality > 0 ? static_cast<uint8_t>(quality - 1) : 0;
  if (++*counter < period) return quality;
  *counter = 0;
  if (quality < kExternalDecay + 1 && wrapLimit == 0) return 0;
  const uint8_t decayed = static_cast<uint8_t>(quality - kExternalDecay);
  return wrapLimit != 0 && decayed > wrapLimit ? 0 : decayed;
}
