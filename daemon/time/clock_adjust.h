// The adjust interval of the time base for one second of slewing.
#pragma once

#include <cstdint>

#include "daemon/time/clock_time_ns.h"

// Bit of the adjust interval that makes the time base advance.
constexpr uint32_t ADJUST_ADVANCE = 0x80000000u;

// Takes this second's amount, min(maxPerSecond, |remaining|) ns, off the
// remaining correction (carried across whole seconds) and books it on the
// accumulated correction (added for a negative remaining correction, taken
// off for a positive one; normalised). Returns 10^9 / amount, with
// ADJUST_ADVANCE set for a positive remaining correction; 0 when nothing
// remains, and 0 with the log line "CalcAdjustInterval: lMaxDriftSet = 0"
// when maxPerSecond is 0. The amount is at most 10^9 ns, so the interval is
// never 0 while a correction remains.
uint32_t CalcAdjustInterval(tstTimeS_NS* remaining, tstTimeS_NS* accumulated, uint32_t maxPerSecond);
