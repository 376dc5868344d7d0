// Process-wide values of the supervision loop: the general settings it works
// with, the last level of the alarm input and the last link words of the
// two Ethernet ports.
#pragma once

#include <atomic>
#include <cstdint>

#include "daemon/config/config_records.h"

// General settings (GENERAL and ALARM): language, internal season, redundant
// supply test, relay mask, password, alarm input mode. Loaded and read by
// P_Control on the main thread only (start of supervision and every change
// of the general settings).
extern tstGenConfig stGenConfig;
// Loads stGenConfig from the configuration file; the configuration library
// implements it, for the supervision loop above the core.
void LoadGenConfig();

// Last level of the alarm input line (1 = the line reads 1).
extern std::atomic<uint8_t> byAlarmIn;
// Last MII basic status word of eth0 and eth1, or -1.
extern std::atomic<int> nLink0State;
extern std::atomic<int> nLink1State;
