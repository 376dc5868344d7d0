// The clock discipline thread P_Clock. StartClock / StopClock are declared
// with the thread table (daemon/core/threads.h); this is the body on its
// own, for a caller that runs it in a thread of its choice.
#pragma once

#include <atomic>

// The run flag that StartClock sets and StopClock clears.
extern std::atomic<bool>& bClockRun;

// The loop of P_Clock until *run is found cleared: resets nP_ClockWD in
// every pass (unless the stall facility of the simulated board names
// "P_Clock"), starts in state 4 and stops any slew at its end.
void RunClockLoop(const std::atomic<bool>& run);
