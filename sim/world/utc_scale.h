// UTC with leap seconds on the world's continuous scale (UTC without leaps,
// counted from the world's beginning), in POSIX form: an inserted second
// (23:59:60) reads as 23:59:59 once more, a deleted one (23:59:59) is
// skipped.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sim/world/world.h"

namespace sim {

// leaps: n leap seconds by utc_s ascending.
int64_t UtcOfScale(const WorldLeap* leaps, size_t n, int64_t scale_ns);
// The first instant of the scale at which UTC reads utc_ns; for a second
// that a deleted leap second skips, the instant of the skip.
int64_t ScaleOfUtc(const WorldLeap* leaps, size_t n, int64_t utc_ns);
// The first leap second with utc_s at or after the given second; nullptr
// when there is none.
const WorldLeap* LeapAtOrAfter(const WorldLeap* leaps, size_t n, int64_t utc_s);

}  // namespace sim
