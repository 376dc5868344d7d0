// The SINEC H1 time output P_SINEC: opens the driver, steps the state
// machine (sinec_machine.h) while its run flag is set, then disables the
// driver and closes it.
#include <fcntl.h>

#include "daemon/core/idle_thread.h"
#include "daemon/core/threads.h"
#include "daemon/outputs/sinec_driver.h"
#include "daemon/outputs/sinec_machine.h"
#include "platform/io.h"
#include "src/orblog/orb_log.h"

namespace {

tstIdleThread gSINEC{"P_SINEC", &nP_SinecWD};

void* P_SINEC(void*) {
  tstSinecMachine machine;
  machine.nFd = plat::Open(SINEC_DEVICE, O_RDWR);
  if (machine.nFd < 0) {
    PrintLogMsg(LOG_TYPE_ERROR, "P_SINEC: Can't open SINEC_DEVICE");
    gSINEC.bRun.store(false, std::memory_order_relaxed);
    return nullptr;
  }
  const bool stalled = ThreadStalledForTest(gSINEC.szName);
  while (gSINEC.bRun.load(std::memory_order_relaxed)) {
    SinecStep(machine);
    if (!stalled) nP_SinecWD.store(0, std::memory_order_relaxed);
  }
  DisableSINEC(machine.nFd);
  plat::Close(machine.nFd);
  return nullptr;
}

}  // namespace

int StartSINEC(pthread_t& thread) {
  return StartIdleThread(gSINEC, thread, P_SINEC, nullptr, "StartSINEC: Can't create SINECThread");
}
int StopSINEC() { return StopIdleThread(gSINEC); }
