// The signal handler of the daemon. A termination signal only ends the
// supervision loop (which then stops the threads and reboots the device);
// before the supervision runs it is ignored. The flags it sets are atomic
// words, so the main thread sees them after its current step.
//
// The handler itself does nothing that could block: writing the log takes
// locks and allocates (a signal arriving while the interrupted thread holds
// such a lock would hang the daemon for good), so the handler only notes
// which message is due and the supervision loop writes it after its step.
// It never waits for a child either (see SIGCHLD below).
#include "daemon/core/signals.h"

#include <signal.h>

#include <atomic>
#include <cerrno>

#include "daemon/core/daemon_state.h"
#include "src/orblog/orb_log.h"

namespace {

// Log lines noted by the handler and not yet written.
constexpr unsigned kQuitMessage = 0x1;
constexpr unsigned kTermMessage = 0x2;
constexpr unsigned kPipeMessage = 0x4;
std::atomic<unsigned> g_pending_messages{0};
static_assert(std::atomic<unsigned>::is_always_lock_free, "used in a signal handler");

void EndSupervision(unsigned message) {
  if (!bControlActive.load(std::memory_order_relaxed)) return;
  g_pending_messages.fetch_or(message, std::memory_order_relaxed);
  bStopRequest.store(true, std::memory_order_relaxed);
  bControlActive.store(false, std::memory_order_relaxed);
}

}  // namespace

void LogSignalEvents() {
  const unsigned pending = g_pending_messages.exchange(0, std::memory_order_relaxed);
  if ((pending & kQuitMessage) != 0) PrintLogMsg(LOG_TYPE_INFO, "ORBSigHandler: Quit-Signal detected");
  if ((pending & kTermMessage) != 0) PrintLogMsg(LOG_TYPE_INFO, "ORBSigHandler: Term-Signal detected");
  if ((pending & kPipeMessage) != 0) {
    PrintLogMsg(LOG_TYPE_INFO, "ORBSigHandler: Signal Network trouble");
  }
}

void ORBSigHandler(int signal) {
  const int saved_errno = errno;
  switch (signal) {
    case SIGINT:
    case SIGQUIT:
      EndSupervision(kQuitMessage);
      break;
    case SIGTERM:
      EndSupervision(kTermMessage);
      break;
    case SIGPIPE:
      g_pending_messages.fetch_or(kPipeMessage, std::memory_order_relaxed);
      break;
    case SIGCHLD:
      // Nothing to reap: the processes started detached are not children
      // of the daemon (StartDisconnectedAppl), and every other child is
      // waited for by whoever started it (system(), the command runner). A
      // wait here would block the thread the signal lands on or take such a
      // child away from its waiter.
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
