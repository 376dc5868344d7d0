// Times and offsets as seconds and nanoseconds, and the arithmetic of the
// clock discipline on them.
#pragma once

#include <cstdint>

constexpr int64_t NS_PER_SECOND = 1000000000;

// A time or offset: both parts of the same sign, |lNs| below 10^9.
struct tstTimeS_NS {
  int32_t lSec;
  int32_t lNs;
};

// The whole value in nanoseconds.
inline int64_t TotalNs(const tstTimeS_NS& t) { return int64_t{t.lSec} * NS_PER_SECOND + t.lNs; }
// The normalised form of a nanosecond count (seconds limited to 32 bits).
tstTimeS_NS FromNs(int64_t ns);
// Brings both parts to a common sign with |ns| < 10^9.
void NormaliseTime(tstTimeS_NS* t);
// The absolute difference |a - b|, normalised.
tstTimeS_NS TimeDiff(const tstTimeS_NS& a, const tstTimeS_NS& b);
// A nanosecond difference wrapped into -500000000..500000000 (a whole number
// of seconds taken off).
int32_t WrapHalfSecond(int64_t ns);
