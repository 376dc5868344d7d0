/*
 * Converts between the seconds-and-nanoseconds pair and a single 64-bit nanosecond count, and does
 * all its arithmetic on that count.
 */
#include "daemon/time/clock_time_ns.h"

#include <limits>

tstTimeS_NS FromNs(int64_t ns) {
  // Clamping to plus or minus INT32_MAX seconds keeps the seconds within int32. Division truncates
  // toward zero, so both parts take the sign of ns: -1500000000 gives {-1, -500000000}.
  constexpr int64_t kMaxNs = int64_t{std::numeric_limits<int32_t>::max()} * NS_PER_SECOND;
  if (ns > kMaxNs) ns = kMaxNs;
  if (ns < -kMaxNs) ns = -kMaxNs;
  return {static_cast<int32_t>(ns / NS_PER_SECOND), static_cast<int32_t>(ns % NS_PER_SECOND)};
}

void NormaliseTime(tstTimeS_NS* t) { *t = FromNs(TotalNs(*t)); }

tstTimeS_NS TimeDiff(const tstTimeS_NS& a, const tstTimeS_NS& b) {
  const int64_t diff = TotalNs(a) - TotalNs(b);
  return FromNs(diff < 0 ? -diff : diff);
}

int32_t WrapHalfSecond(int64_t ns) {
  int64_t wrapped = ns % NS_PER_SECOND;
  if (wrapped > NS_PER_SECOND / 2) wrapped -= NS_PER_SECOND;
  if (wrapped < -NS_PER_SECOND / 2) wrapped += NS_PER_SECOND;
  return static_cast<int32_t>(wrapped);
}
