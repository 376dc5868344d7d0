// The time-zone server (P_TZServer): idle until its body is written.
#include "daemon/core/idle_thread.h"
#include "daemon/core/threads.h"

namespace {

tstIdleThread gTZServer{"P_TZServer", &nP_TZServerWD};

void* P_TZServer(void*) {
  RunIdleThread(gTZServer);
  return nullptr;
}

}  // namespace

int StartTZSrv(pthread_t& thread) {
  return StartIdleThread(gTZServer, thread, P_TZServer, nullptr,
                         "StartTZSrv: Can't create TZServerThread");
}
int StopTZSrv() { return StopIdleThread(gTZServer); }
