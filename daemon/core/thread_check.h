// The liveness check of the sixteen worker threads.
#pragma once

// A thread is dead when its watch-dog counter is above this number.
constexpr unsigned THREAD_DEAD_LIMIT = 150;

// Counts every thread's watch-dog counter up by one, then compares each with
// the limit: a dead thread is logged (and the time, configuration and clock
// threads are told to stop). True when every thread is alive.
bool CheckThreadsRunning();
