// The switching program thread P_Switch: for now the idle loop
// (daemon/core/idle_thread.h) with its run flag and watch-dog counter.
#include "daemon/core/idle_thread.h"
#include "daemon/core/threads.h"

namespace {

tstIdleThread gSwitch{"P_Switch", &nP_SwitchWD};

void* P_Switch(void*) {
  RunIdleThread(gSwitch);
  return nullptr;
}

}  // namespace

int StartSwitch(pthread_t& thread) {
  return StartIdleThread(gSwitch, thread, P_Switch, nullptr, "StartSwitch : Can't create SerialLineThread");
}
int StopSwitch() { return StopIdleThread(gSwitch); }
