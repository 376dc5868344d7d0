/*
 * Defines the shared values with their start values: each stratum is 16 (unsynchronised), and
 * everything else is 0 or false.
 */
#include "daemon/time/time_shared.h"

std::atomic<uint8_t> byStratumORB{16};
std::atomic<uint8_t> byStratumSource{16};
std::atomic<uint8_t> byStratumLink{16};
std::atomic<uint8_t> bySourceLink{0};
std::atomic<bool> bMasterOk{false};
std::atomic<uint8_t> byLeapSec{0};
std::atomic<bool> bQuartzReload{false};
std::atomic<uint8_t> byNtpReach{0};
