// The thread P_TimeChannelx of time channel 1. StartTimeChannelx and
// StopTimeChannelx are declared with the thread table
// (daemon/core/threads.h); this is the loop on its own, for a caller that
// runs it in a thread of its choice.
#pragma once

#include <atomic>

// Steps time channel 1 from its first state until *run is found cleared,
// resetting nP_TimeChannel1_WD in every step (unless the stall facility of
// the simulated board names "P_TimeChannel1").
void RunTimeChannelLoop(const std::atomic<bool>& run);
