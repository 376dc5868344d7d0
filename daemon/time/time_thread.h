// The body of the time thread P_Time between its start and its end
// (time_thread_start.h); StartTime and StopTime are in daemon/core/threads.h.
#pragma once

#include <atomic>

// Runs the states of the time thread from state 0 while bRun is set; every
// step resets nP_TimeWD (unless ORB_TEST_STALL_THREAD=P_Time) and waits less
// than a second, so the loop ends within about a second of bRun cleared.
void RunTimeLoop(const std::atomic<bool>& bRun);
