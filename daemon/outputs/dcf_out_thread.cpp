// The main and optical-link DCF outputs (P_DCF_OUT): idle until their body
// is written.
#include "daemon/core/idle_thread.h"
#include "daemon/core/threads.h"

namespace {

tstIdleThread gDCF_OUT{"P_DCF_OUT", &nP_DCF_OUTWD};

void* P_DCF_OUT(void*) {
  RunIdleThread(gDCF_OUT);
  return nullptr;
}

}  // namespace

int StartDCF_OUT(pthread_t& thread) {
  return StartIdleThread(gDCF_OUT, thread, P_DCF_OUT, nullptr,
                         "StartDCF_OUT: Can't create DCF_OUTThread");
}
int StopDCF_OUT() { return StopIdleThread(gDCF_OUT); }
