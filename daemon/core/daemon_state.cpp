/*
 * Defines the daemon-wide atomic words. Nothing is set, the loop is not active, no stop is
 * requested, and the watchdog handle starts at -1 until a descriptor is stored.
 */
#include "daemon/core/daemon_state.h"

std::atomic<uint32_t> lORBState{0};
std::atomic<uint32_t> lConfigChanged{0};
std::atomic<bool> bControlActive{false};
std::atomic<bool> bStopRequest{false};
std::atomic<int> nWatchdogHandle{-1};
