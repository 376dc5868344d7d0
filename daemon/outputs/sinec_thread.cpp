// The SINEC H1 time output (P_SINEC): idle until its body is written.
#include "daemon/core/idle_thread.h"
#include "daemon/core/threads.h"

namespace {

tstIdleThread gSINEC{"P_SINEC", &nP_SinecWD};

void* P_SINEC(void*) {
  RunIdleThread(gSINEC);
  return nullptr;
}

}  // namespace

int StartSINEC(pthread_t& thread) {
  return StartIdleThread(gSINEC, thread, P_SINEC, nullptr, "StartSINEC: Can't create SINECThread");
}
int StopSINEC() { return StopIdleThread(gSINEC); }
