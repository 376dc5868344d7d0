// The time-zone server thread (P_TZServer): steps its state machine on the
// device until its run flag is cleared.
#include <cstdio>

#include "daemon/core/idle_thread.h"
#include "daemon/core/threads.h"
#include "daemon/outputs/tz_server_env.h"
#include "platform/clock.h"

namespace {

tstIdleThread gTZServer{"P_TZServer", &nP_TZServerWD};

constexpr int64_t kCloseDelayMs = 1000;

void* P_TZServer(void*) {
  const bool stalled = ThreadStalledForTest(gTZServer.szName);
  if (stalled) {
    std::fprintf(stderr, "%s: %s set, the watch-dog counter is no longer reset\n", gTZServer.szName,
                 STALL_THREAD_ENV);
  }
  CTZServerDeviceEnv env;
  tstTZServerState state;
  while (gTZServer.bRun.load(std::memory_order_relaxed)) {
    TZServerStep(state, env);
    if (!stalled) nP_TZServerWD.store(0, std::memory_order_relaxed);
  }
  // Leave the group now; both sockets close a second later.
  env.LeaveMulticastGroup();
  plat::SleepMs(kCloseDelayMs);
  env.CloseMulticast();
  env.CloseRequestSocket();
  return nullptr;
}

}  // namespace

int StartTZSrv(pthread_t& thread) {
  return StartIdleThread(gTZServer, thread, P_TZServer, nullptr, "StartTZSrv: Can't create TZServerThread");
}
int StopTZSrv() { return StopIdleThread(gTZServer); }
