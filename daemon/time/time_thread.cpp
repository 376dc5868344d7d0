// The time thread P_Time: its start and stop operations and its body. The
// body does the start of the thread that the rest of the daemon depends on
// (FPGA reset, time base, bit 0x4 of lORBState) and then runs the idle loop
// until the time acquisition takes its place.
#include "daemon/core/idle_thread.h"
#include "daemon/core/threads.h"
#include "daemon/time/time_thread_start.h"

namespace {

tstIdleThread gTime{"P_Time", &nP_TimeWD};

void* P_Time(void*) {
  BeginTimeThread(gTime.bRun);
  RunIdleThread(gTime);
  EndTimeThread();
  return nullptr;
}

}  // namespace

int StartTime(pthread_t& thread) {
  return StartIdleThread(gTime, thread, P_Time, nullptr, "StartTime: Can't create TimeThread");
}

int StopTime() { return StopIdleThread(gTime); }
