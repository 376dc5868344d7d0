// The slave of a redundant pair: its stratum from the partner's samples and
// the check of the offset to the partner.
#pragma once

#include <cstdint>

#include "daemon/config/config_records.h"
#include "daemon/time/time_state.h"

// A sample older than this no longer carries a stratum (s).
constexpr int64_t SLAVE_SAMPLE_MAX_AGE = 300;
// The offset taken for a sample off by more than 2146 s (µs).
constexpr int64_t SLAVE_OFFSET_HUGE = 2146000000;
constexpr int32_t SLAVE_OFFSET_HUGE_S = 2146;
// Too big samples before alarm 33, and the time since the last good one.
constexpr int SLAVE_FAIL_COUNT = 10;
constexpr int64_t SLAVE_FAIL_SPAN = 1800;

// The stratum of the slave: 16 when the sample is more than 300 s old (at
// `now`) or the result would exceed 16; unchanged for sample types below 2;
// else "FixStratum" if set, else source stratum + |offset in ms| /
// "OffPerStratum" + 1 (source stratum + 1 when "OffPerStratum" is 0).
void CalcSlaveStratum(uint8_t* stratum, uint8_t sourceStratum, uint8_t sampleType, int32_t offsetS,
                      int32_t offsetNs, int64_t sampleTime, int64_t now, const tstTimeConfig& config);

// The offset of a slave sample in µs (SLAVE_OFFSET_HUGE beyond 2146 s).
int64_t SlaveOffsetUs(int32_t offsetS, int32_t offsetNs);

// State 15's check of the sample in state.stWork at `now`: a good sample (or
// none) raises alarm 34 when the source time-out ("TOSource" not 0) has run
// out; a good sample then clears alarms 33 and 34 and the failure count. A
// too big full sample is logged and counted, and raises alarm 33 after more
// than 10 of them and more than 1800 s since the last good one.
void CheckSlaveOffset(tstTimeState& state, int64_t now);
