#include "sim/world/utc_scale.h"

namespace sim {
namespace {

constexpr int64_t kSec = 1000000000;

// The scale instant at which leap i takes effect, given the sum of the
// leaps before it: an inserted second begins at the midnight of UTC, a
// deleted one one second earlier.
int64_t EffectOnScale(const WorldLeap& leap, int64_t before) {
  return (leap.utc_s + before - (leap.direction < 0 ? 1 : 0)) * kSec;
}

}  // namespace

int64_t UtcOfScale(const WorldLeap* leaps, size_t n, int64_t scale_ns) {
  int64_t applied = 0;
  for (size_t i = 0; i < n; ++i) {
    if (scale_ns < EffectOnScale(leaps[i], applied)) break;
    applied += leaps[i].direction;
  }
  return scale_ns - applied * kSec;
}

int64_t ScaleOfUtc(const WorldLeap* leaps, size_t n, int64_t utc_ns) {
  int64_t applied = 0;
  for (size_t i = 0; i < n; ++i) {
    const WorldLeap& leap = leaps[i];
    int64_t boundary = (leap.utc_s - (leap.direction < 0 ? 1 : 0)) * kSec;
    if (utc_ns < boundary) break;
    if (leap.direction < 0 && utc_ns < leap.utc_s * kSec) return EffectOnScale(leap, applied);
    applied += leap.direction;
  }
  return utc_ns + applied * kSec;
}

const WorldLeap* LeapAtOrAfter(const WorldLeap* leaps, size_t n, int64_t utc_s) {
  for (size_t i = 0; i < n; ++i) {
    if (leaps[i].utc_s >= utc_s) return &leaps[i];
  }
  return nullptr;
}

}  // namespace sim
