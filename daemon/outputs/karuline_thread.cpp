// The clock-line threads P_Karuline_x, one per line, with round-robin
// real-time scheduling: start, stop and loop.
#include <pthread.h>
#include <sched.h>

#include <cstdint>
#include <cstdio>

#include "daemon/core/idle_thread.h"
#include "daemon/core/threads.h"
#include "daemon/outputs/karuline.h"
#include "daemon/outputs/karuline_thread.h"
#include "daemon/outputs/output_loop.h"
#include "platform/io.h"
#include "src/orblog/orb_log.h"

namespace {

// Round-robin real-time priority for both line threads; a failure to set it is logged and the
// thread still runs.
constexpr int kLinePriority = 90;

tstIdleThread gKaruline1{"P_Karuline1", &nP_Karuline1_WD};
tstIdleThread gKaruline2{"P_Karuline2", &nP_Karuline2_WD};

tstIdleThread* Line(uint8_t line) { return line == 1 ? &gKaruline1 : line == 2 ? &gKaruline2 : nullptr; }

void* P_Karuline_x(void* arg) {
  // The argument points to the line number, and the record holds the run flag the loop watches.
  const uint8_t number = *static_cast<uint8_t*>(arg);
  tstIdleThread* thread = Line(number);
  if (plat::SetThreadScheduling(pthread_self(), SCHED_RR, kLinePriority) != 0) {
    std::printf("P_Karuline%i : ERROR IN SETTING THE SCHEDULER UP \n", number);
    PrintLogMsg(LOG_TYPE_ERROR, "P_Karuline ERROR IN SETTING THE SCHEDULER UP");
  }
  RunKarulineLoop(number, thread->bRun);
  return nullptr;
}

}  // namespace

void RunKarulineLoop(uint8_t number, std::atomic<bool>& run) {
  tstIdleThread* thread = Line(number);
  // Each call gets a new line object, so a restarted thread keeps no state from an earlier run.
  tstKaruline line(number, thread->pnWatchdog, ThreadStalledForTest(thread->szName));
  RunOutputLoop(thread->szName, *thread->pnWatchdog, run, [&line, &run] {
    KarulineStep(line);
    // A KRL line that fails a status read reaches LINE_ENDED, which clears the run flag and ends
    // the loop after this step.
    if (line.eStep == LINE_ENDED) run.store(false, std::memory_order_relaxed);
  });
  // However the loop ended, the line is switched off.
  LineControl(line, LINE_CMD_OFF);
}

int StartKarulinex(pthread_t& thread, uint8_t* channel) {
  const uint8_t line = channel != nullptr ? *channel : 0;
  const char* szError = line == 1 ? "StartKaruline1 : Can't create KarulineThread"
                                  : "StartKaruline2 : Can't create KarulineThread";
  tstIdleThread* record = Line(line);
  // A null or unknown channel is logged and reported as 0 without creating a thread.
  if (record == nullptr) {
    PrintLogMsg(LOG_TYPE_ERROR, szError);
    return 0;
  }
  return StartIdleThread(*record, thread, P_Karuline_x, channel, szError);
}
int StopKarulinex(uint8_t channel) {
  tstIdleThread* record = Line(channel);
  return record != nullptr ? StopIdleThread(*record) : 0;
}
