// The main and optical-link DCF outputs (P_DCF_OUT): start, stop and loop.
#include "daemon/outputs/dcf_out_thread.h"

#include "daemon/core/idle_thread.h"
#include "daemon/core/threads.h"
#include "daemon/outputs/dcf_out.h"
#include "daemon/outputs/output_loop.h"

namespace {

// Holds the thread's name and watchdog counter; its bRun flag is what ends the loop.
tstIdleThread gDCF_OUT{"P_DCF_OUT", &nP_DCF_OUTWD};

void* P_DCF_OUT(void*) {
  RunDCFOutLoop(gDCF_OUT.bRun);
  return nullptr;
}

}  // namespace

void RunDCFOutLoop(const std::atomic<bool>& run) {
  tstDCFOut out;
  // out lives on this call's stack, so every run starts in WAIT_CONFIG with no minute prepared.
  RunOutputLoop(gDCF_OUT.szName, nP_DCF_OUTWD, run, [&out] { DCFOutStep(out); });
}

int StartDCF_OUT(pthread_t& thread) {
  // Starts the thread at P_DCF_OUT, which runs the loop until gDCF_OUT.bRun is cleared.
  return StartIdleThread(gDCF_OUT, thread, P_DCF_OUT, nullptr, "StartDCF_OUT: Can't create DCF_OUTThread");
}
int StopDCF_OUT() { return StopIdleThread(gDCF_OUT); }
