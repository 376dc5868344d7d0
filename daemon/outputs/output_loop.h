// The loop of an output thread: one step after another until the run flag is
// found cleared, the thread's watch-dog counter reset after every step
// (unless the stall facility of the simulated board, ORB_TEST_STALL_THREAD,
// names the thread).
#pragma once

#include <atomic>
#include <functional>

void RunOutputLoop(const char* szName, std::atomic<int>& watchdog, const std::atomic<bool>& run,
                   const std::function<void()>& step);
