// The redundancy state handler P_State: steps the state machine
// (state_machine.h) while its run flag is set, then closes its links.
//
// Test hook of the simulated board: while the board file "/board/role"
// exists, the role written there (role_standin.h) overrides the election and
// the machine rests; tests of other threads choose a role that way without
// setting up a pair. When the file goes, the election starts from no role.
#include "daemon/core/daemon_state.h"
#include "daemon/core/idle_thread.h"
#include "daemon/core/role_standin.h"
#include "daemon/core/threads.h"
#include "daemon/services/state_machine.h"
#include "platform/clock.h"

namespace {

constexpr int64_t kStandinStepMs = 1000;

tstIdleThread gState{"P_State", &nP_StateWD};

void* P_State(void*) {
  tstStateMachine machine;
  const bool stalled = ThreadStalledForTest(gState.szName);
  bool overridden = false;
  while (gState.bRun.load(std::memory_order_relaxed) && machine.eState != STATE_ENDED) {
    if (ApplySimulatedRole()) {
      overridden = true;
      plat::SleepMs(kStandinStepMs);
    } else {
      // The role the file gave is not the election's: it starts undecided.
      if (overridden) ClearORBState(ORB_STATE_RED_MASTER | ORB_STATE_RED_SLAVE);
      overridden = false;
      StateStep(machine);
    }
    if (!stalled) nP_StateWD.store(0, std::memory_order_relaxed);
  }
  StateCloseLinks(machine);
  return nullptr;
}

}  // namespace

int StartStateHandler(pthread_t& thread) {
  return StartIdleThread(gState, thread, P_State, nullptr, "StartStateHandler: Can't create StateHandlerThread");
}
int StopStateHandler() { return StopIdleThread(gState); }
