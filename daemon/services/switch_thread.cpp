// The switching program thread P_Switch: steps the state machine
// (switch_machine.h) while its run flag is set, then empties both switch
// command FIFOs.
#include <memory>

#include "daemon/core/idle_thread.h"
#include "daemon/core/threads.h"
#include "daemon/services/switch_machine.h"

namespace {

tstIdleThread gSwitch{"P_Switch", &nP_SwitchWD};

void* P_Switch(void*) {
  // The program tables are large for a thread's stack.
  auto machine = std::make_unique<tstSwitchMachine>();
  const bool stalled = ThreadStalledForTest(gSwitch.szName);
  while (gSwitch.bRun.load(std::memory_order_relaxed)) {
    SwitchStep(*machine);
    if (!stalled) nP_SwitchWD.store(0, std::memory_order_relaxed);
  }
  ClearSwitchFifos();
  return nullptr;
}

}  // namespace

int StartSwitch(pthread_t& thread) {
  return StartIdleThread(gSwitch, thread, P_Switch, nullptr, "StartSwitch : Can't create SerialLineThread");
}
int StopSwitch() { return StopIdleThread(gSwitch); }
