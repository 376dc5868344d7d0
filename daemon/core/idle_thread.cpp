// The thread contract's start and stop operations and the idle loop.
#include "daemon/core/idle_thread.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "daemon/core/daemon_state.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "src/orblog/orb_log.h"

namespace {

// The longest step a thread loop takes: an idle thread has nothing to look
// at sooner, and every wake-up costs the device time.
constexpr int64_t kStepMs = 1000;

enum eIdleState { IDLE_WAIT_CONFIG, IDLE_RUNNING };

}  // namespace

int StartIdleThread(tstIdleThread& thread, pthread_t& handle, void* (*body)(void*), void* arg,
                    const char* szCreateError) {
  thread.bRun.store(true, std::memory_order_relaxed);
  if (pthread_create(&handle, nullptr, body, arg) != 0) {
    thread.bRun.store(false, std::memory_order_relaxed);
    PrintLogMsg(LOG_TYPE_ERROR, szCreateError);
    return 0;
  }
  return 1;
}

int StopIdleThread(tstIdleThread& thread) {
  return thread.bRun.exchange(false, std::memory_order_relaxed) ? 1 : 0;
}

namespace {

// True when the environment variable names the thread on the simulated board.
bool NamedByTestVariable(const char* variable, const char* szName) {
  const char* named = std::getenv(variable);
  if (named == nullptr || szName == nullptr || std::strcmp(named, szName) != 0) return false;
  return plat::Current().name == "sim";
}

}  // namespace

bool ThreadStalledForTest(const char* szName) { return NamedByTestVariable(STALL_THREAD_ENV, szName); }

bool ThreadStartHangsForTest(const char* szName) { return NamedByTestVariable(HANG_START_ENV, szName); }

void RunIdleThread(tstIdleThread& thread) {
  const bool stalled = ThreadStalledForTest(thread.szName);
  if (stalled) {
    std::fprintf(stderr, "%s: %s set, the watch-dog counter is no longer reset\n", thread.szName,
                 STALL_THREAD_ENV);
  }
  eIdleState state = IDLE_WAIT_CONFIG;
  while (thread.bRun.load(std::memory_order_relaxed)) {
    if (!stalled) thread.pnWatchdog->store(0, std::memory_order_relaxed);
    switch (state) {
      case IDLE_WAIT_CONFIG:
        if (TestORBState(ORB_STATE_CONFIGURED)) state = IDLE_RUNNING;
        break;
      case IDLE_RUNNING:
        if (thread.pfnStep != nullptr) thread.pfnStep();
        break;
    }
    plat::SleepMs(kStepMs);
  }
}
