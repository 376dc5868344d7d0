// The redundancy state handler P_State. Until its body exists it runs the
// idle loop (daemon/core/idle_thread.h) and takes the role of the simulated
// board's stand-in (role_standin.h).
#include "daemon/core/idle_thread.h"
#include "daemon/core/role_standin.h"
#include "daemon/core/threads.h"

namespace {

tstIdleThread gState{"P_State", &nP_StateWD, {false}, ApplySimulatedRole};

void* P_State(void*) {
  RunIdleThread(gState);
  return nullptr;
}

}  // namespace

int StartStateHandler(pthread_t& thread) {
  return StartIdleThread(gState, thread, P_State, nullptr,
                         "StartStateHandler: Can't create StateHandlerThread");
}
int StopStateHandler() { return StopIdleThread(gState); }
