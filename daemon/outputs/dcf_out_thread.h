// The thread P_DCF_OUT of the main and optical-link DCF outputs. StartDCF_OUT
// and StopDCF_OUT are declared with the thread table (daemon/core/threads.h);
// this is the loop on its own, for a caller that runs it in a thread of its
// choice.
#pragma once

#include <atomic>

// Steps the DCF outputs from their first state until *run is found cleared,
// resetting nP_DCF_OUTWD in every step (unless the stall facility of the
// simulated board names "P_DCF_OUT").
void RunDCFOutLoop(const std::atomic<bool>& run);
