/*
 * Runs an output thread's step again and again until the run flag is found cleared, resetting the
 * watch-dog counter after each completed step. The stall test is looked up once, before the loop
 * starts.
 */
#include "daemon/outputs/output_loop.h"

#include <cstdio>

#include "daemon/core/idle_thread.h"

void RunOutputLoop(const char* szName, std::atomic<int>& watchdog, const std::atomic<bool>& run,
                   const std::function<void()>& step) {
  const bool stalled = ThreadStalledForTest(szName);
  if (stalled) std::fprintf(stderr, "%s: %s set, the watch-dog counter is no longer reset\n", szName, STALL_THREAD_ENV);
  while (run.load(std::memory_order_relaxed)) {
    step();
    if (!stalled) watchdog.store(0, std::memory_order_relaxed);
  }
}
