// The device's uptime as the change protocol stamps it.
#pragma once

#include <cstdint>

// First number of "/proc/uptime" in hundredths of a second; -1 when the
// file cannot be read.
int64_t GetSysUptime();
