// Steps of the system time by whole seconds through the board's time
// device; the sub-second part is left to the clock discipline.
#pragma once

#include <cstdint>

constexpr const char* TIMEDEVICE = "/dev/orb_7710_4";
// What CorrectSystemTime returns when the step could not be made.
constexpr int32_t CORRECT_TIME_FAILED = static_cast<int32_t>(0x80000000u);

// Steps the kernel time by `seconds` (the step record: the seconds, then 32
// bits of 0) and logs the UTC time before the step. Returns `ns` unchanged,
// or CORRECT_TIME_FAILED when the device cannot be opened or written.
int32_t CorrectSystemTime(int32_t seconds, int32_t ns);
