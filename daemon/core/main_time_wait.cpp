// The wait of main for the start of the time thread: P_Time resets the FPGA
// and sets bit 0x4 of lORBState before main may read the FPGA version.
#include <time.h>

#include <cinttypes>

#include "daemon/core/daemon_main.h"
#include "daemon/core/daemon_state.h"
#include "daemon/core/watchdog.h"
#include "platform/clock.h"
#include "src/orblog/orb_log.h"

namespace {

constexpr int64_t kWaitStepMs = 10;

int64_t MonotonicMs() {
  timespec now{};
  plat::DeviceClock().Monotonic(&now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

bool WaitForTimeThread(int64_t limit_ms) {
  // Measured on the clock that never jumps: the time thread may set the
  // system time once it runs.
  const int64_t start_ms = MonotonicMs();
  while (!TestORBState(ORB_STATE_TIME_STARTED)) {
    if (MonotonicMs() - start_ms >= limit_ms) {
      PrintLogMsgF(LOG_TYPE_ERROR, "main: TimeThread not started after %" PRId64 " ms", limit_ms);
      return false;
    }
    ClearWD(nWatchdogHandle.load(std::memory_order_relaxed));
    plat::SleepMs(kWaitStepMs);
  }
  return true;
}
