// A wait of seconds and microseconds on the device clock, used by the clock
// lines to reach a position within the second.
#pragma once

#include <cstdint>

// Moves whole seconds out of microseconds above 1 000 000, then waits that
// long. A negative span does not wait.
void HighPrecSleep(int32_t seconds, int32_t microseconds);
