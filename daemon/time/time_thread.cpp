// The time thread P_Time: its start and stop operations and its body, the
// start of the thread (FPGA reset, time base, bit 0x4 of lORBState), the
// loop of its states, and its end.
#include "daemon/time/time_thread.h"

#include <cstdio>

#include "daemon/core/idle_thread.h"
#include "daemon/core/threads.h"
#include "daemon/time/time_steps.h"
#include "daemon/time/time_thread_start.h"

namespace {

tstIdleThread gTime{"P_Time", &nP_TimeWD};

void* P_Time(void*) {
  BeginTimeThread(gTime.bRun);
  RunTimeLoop(gTime.bRun);
  EndTimeThread();
  return nullptr;
}

}  // namespace

void RunTimeLoop(const std::atomic<bool>& bRun) {
  const bool stalled = ThreadStalledForTest("P_Time");
  if (stalled) {
    std::fprintf(stderr, "P_Time: %s set, the watch-dog counter is no longer reset\n", STALL_THREAD_ENV);
  }
  tstTimeState state;
  while (bRun.load(std::memory_order_relaxed)) {
    if (!stalled) nP_TimeWD.store(0, std::memory_order_relaxed);
    TimeStep(state);
  }
}

int StartTime(pthread_t& thread) {
  return StartIdleThread(gTime, thread, P_Time, nullptr, "StartTime: Can't create TimeThread");
}

int StopTime() { return StopIdleThread(gTime); }
