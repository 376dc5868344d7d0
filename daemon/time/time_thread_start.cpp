// Start and end of the time thread.
#include "daemon/time/time_thread_start.h"

#include <sys/types.h>

#include <cstdint>
#include <cstdio>

#include "daemon/core/daemon_state.h"
#include "daemon/core/device_handles.h"
#include "daemon/core/idle_thread.h"
#include "daemon/hw/hw_fpga_download.h"
#include "daemon/hw/hw_fpga_regs.h"
#include "daemon/hw/hw_gpio.h"
#include "daemon/time/time_sample.h"
#include "platform/clock.h"
#include "platform/io.h"
#include "src/orblog/orb_log.h"
#include "src/procctrl/procctrl.h"

namespace {

constexpr int kSigTerm = 15;
constexpr int64_t kStartWaitMs = 100;
// Season record of the redundancy link input: the partner sends UTC, so the
// standard offset and the daylight-saving shift are both 0.
constexpr size_t kSeasonRecordSize = 8;

void WriteLinkSeason() {
  const uint8_t record[kSeasonRecordSize] = {};
  // Handle 0 means not open (never standard input).
  const int handle = nDCF1DeviceHandle.load(std::memory_order_relaxed);
  const ssize_t written = handle > 0 ? plat::Write(handle, record, sizeof record) : -1;
  if (written != static_cast<ssize_t>(sizeof record)) {
    PrintLogMsgF(LOG_TYPE_ERROR, "P_Time: DCF1_IN_DEVICE, operation write error:0x%X",
                 static_cast<unsigned>(written));
  }
}

}  // namespace

void BeginTimeThread(std::atomic<bool>& bRun) {
  if (ThreadStartHangsForTest("P_Time")) {
    while (bRun.load(std::memory_order_relaxed)) plat::SleepMs(kStartWaitMs);
    return;
  }
  ClearTimeSample(STRATUM_UNSYNCHRONISED);
  SetSynchLED(false);
  ResetFPGA(1);
  SetORBState(ORB_STATE_TIME_STARTED);
  if (plat::Syscall(ORB_TIME_BASE_SYSCALL, 1) < 0) {
    std::printf("orbtime_enable error \n");
    PrintLogMsg(LOG_TYPE_ERROR, "P_Time: ORB time base not enabled");
    bRun.store(false, std::memory_order_relaxed);
  }
  WriteFPGAControl(0);
  WriteFPGA_DCFFilter(DCF_INPUT_FILTER);
  WriteLinkSeason();
  plat::SleepMs(kStartWaitMs);
}

void EndTimeThread() {
  StopAppl(NTPD_COMMAND, kSigTerm);
  plat::Syscall(ORB_TIME_BASE_SYSCALL, 0);
}
