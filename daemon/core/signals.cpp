// The signal handler of the daemon. A termination signal only ends the
// supervision loop (which then stops the threads and reboots the device);
// before the supervision runs it is ignored. The flags it sets are atomic
// words, so the main thread sees them after its current step.
#include "daemon/core/signals.h"

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>

#include "daemon/core/daemon_state.h"
#include "daemon/core/orb_log.h"

namespace {

void EndSupervision(const char* message) {
  if (!bControlActive.load(std::memory_order_relaxed)) return;
  PrintLogMsg(LOG_TYPE_INFO, message);
  bStopRequest.store(true, std::memory_order_relaxed);
  bControlActive.store(false, std::memory_order_relaxed);
}

}  // namespace

void ORBSigHandler(int signal) {
  const int saved_errno = errno;
  switch (signal) {
    case SIGINT:
    case SIGQUIT:
      EndSupervision("ORBSigHandler: Quit-Signal detected");
      break;
    case SIGTERM:
      EndSupervision("ORBSigHandler: Term-Signal detected");
      break;
    case SIGPIPE:
      PrintLogMsg(LOG_TYPE_INFO, "ORBSigHandler: Signal Network trouble");
      break;
    case SIGCHLD:
      // The processes started detached (StartAppl) are reaped here.
      wait(nullptr);
      break;
    default:
      break;
  }
  errno = saved_errno;
}

void InstallSignalHandlers() {
  const int signals[] = {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGCHLD};
  for (int signal : signals) {
    struct sigaction action {};
    action.sa_handler = ORBSigHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
  }
}
