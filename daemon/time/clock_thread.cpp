// The clock discipline thread: its start and stop operations and its body.
#include "daemon/time/clock_thread.h"

#include <cstdio>

#include "daemon/core/idle_thread.h"
#include "daemon/core/threads.h"
#include "daemon/time/clock_machine.h"

namespace {

// The thread's run flag and its watch-dog counter nP_ClockWD.
tstIdleThread gClock{"P_Clock", &nP_ClockWD};

void* P_Clock(void*) {
  RunClockLoop(gClock.bRun);
  return nullptr;
}

}  // namespace

// An alias of the run flag; clearing it ends the loop after the current step.
std::atomic<bool>& bClockRun = gClock.bRun;

// Each pass resets the watch-dog counter, unless stalling is set for test, then runs one step.
// After the loop EndClock stops any running slew.
void RunClockLoop(const std::atomic<bool>& run) {
  const bool stalled = ThreadStalledForTest(gClock.szName);
  if (stalled) {
    std::fprintf(stderr, "%s: %s set, the watch-dog counter is no longer reset\n", gClock.szName,
                 STALL_THREAD_ENV);
  }
  tstClock clock;
  while (run.load(std::memory_order_relaxed)) {
    if (!stalled) nP_ClockWD.store(0, std::memory_order_relaxed);
    ClockStep(clock, run);
  }
  EndClock(clock);
}

int StartClock(pthread_t& thread) {
  return StartIdleThread(gClock, thread, P_Clock, nullptr, "StartClock: Can't create ClockThread");
}

int StopClock() { return StopIdleThread(gClock); }
