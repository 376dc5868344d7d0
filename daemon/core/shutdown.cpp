// Shutdown: the orderly stop of the worker threads and the release of what
// they used. The progress lines go to standard output only.
#include <pthread.h>

#include <atomic>
#include <cstdio>

#include "daemon/config/config_file.h"
#include "daemon/config/configure_thread.h"
#include "daemon/core/device_handles.h"
#include "daemon/core/language_table.h"
#include "daemon/core/startup.h"
#include "daemon/hw/hw_i2c.h"
#include "platform/clock.h"
#include "platform/commands.h"
#include "platform/io.h"
#include "src/orblog/orb_log.h"
#include "src/procctrl/procctrl.h"

namespace {

constexpr const char* kNtpdCommand = "/orbapp/bin/ntpd -n -c/etc/ntp.conf &";
constexpr int kSigTerm = 15;

struct tstReleasedDevice {
  std::atomic<int>* pnHandle;
  const char* szMessage;
};

// Released in this order.
const tstReleasedDevice kReleasedDevices[] = {
    {&nDCF1DeviceHandle, "Shutdown : release DCF1_IN_DEVICE"},
    {&nDCF2DeviceHandle, "Shutdown : release DCF2_IN_DEVICE"},
    {&nKRLSignalDeviceHandle, "Shutdown : release KRL_SIGNAL_DEVICE"},
    {&nKRLControlDeviceHandle, "Shutdown : release KRL_CONTROL_DEVICE"},
};

// Threads given up without a join, detached once (Shutdown runs a second
// time after a second update).
bool abThreadDetached[THREAD_COUNT];

// A thread found dead had its run flag cleared by the supervision. If it was
// only slow, it ends within its next step: it is given that long (about two
// seconds) to end and is joined, so that nothing of it still runs while the
// process ends. True when it was joined.
constexpr int kDeadThreadPolls = 200;
constexpr int64_t kDeadThreadPollMs = 10;

bool JoinEndedThread(pthread_t thread) {
  for (int poll = 0; poll < kDeadThreadPolls; ++poll) {
    if (pthread_tryjoin_np(thread, nullptr) == 0) return true;
    plat::SleepMs(kDeadThreadPollMs);
  }
  return false;
}

// Stops the threads in reverse order, then joins them in the same order:
// every run flag is cleared before the first join, so the threads end side
// by side and a thread that sleeps a long step does not hold up the others.
// True when every thread that Startup created has been joined; a thread
// found dead by the supervision had its run flag cleared already: it is
// joined when it ends within its grace (JoinEndedThread), else detached (it
// may be stuck for good), so that it leaves nothing behind when it ends.
bool StopThreads() {
  bool was_running[THREAD_COUNT];
  for (int row = THREAD_COUNT - 1; row >= 0; --row) was_running[row] = StopThreadOfRow(row) == 1;
  bool all_joined = true;
  for (int row = THREAD_COUNT - 1; row >= 0; --row) {
    // Only a thread that was running is joined.
    if (was_running[row]) {
      pthread_join(athThreadHandles[row], nullptr);
      abThreadStarted[row] = false;
    } else if (abThreadStarted[row] && !abThreadDetached[row] &&
               JoinEndedThread(athThreadHandles[row])) {
      abThreadStarted[row] = false;
    } else if (abThreadStarted[row]) {
      if (!abThreadDetached[row]) pthread_detach(athThreadHandles[row]);
      abThreadDetached[row] = true;
      all_joined = false;
    }
    std::printf("Shutdown: stopped %s\n", astThreadTable[row].szName);
  }
  return all_joined;
}

void ReleaseDevices() {
  for (const tstReleasedDevice& device : kReleasedDevices) {
    const int handle = device.pnHandle->load(std::memory_order_relaxed);
    if (handle <= 0) continue;
    std::printf("%s\n", device.szMessage);
    plat::Close(handle);
    device.pnHandle->store(0, std::memory_order_relaxed);
  }
}

}  // namespace

// The threads go first: a thread still running may be storing a change (the
// configuration thread finishes the pass in which it saw the restart, with
// the changes written together with it) or looking up texts. The language
// table and the configuration ini are guarded by their locks, so a thread
// found dead and never joined cannot see them freed under its reads.
int Shutdown() {
  PrintLogMsg(LOG_TYPE_INFO, "... Shutdown!");
  const bool all_joined = StopThreads();
  ClearMenuTables();
  CloseConfigFile();
  std::printf("Shutdown: released config file\n");
  // The access object of the Shared data area goes only when no thread can
  // use it any more; otherwise the process keeps it until it ends.
  if (all_joined) ReleaseConfigDataBuffer();
  StopAppl(kNtpdCommand, kSigTerm);
  ReleaseDevices();
  CloseI2CBus();
  plat::System("/sbin/rmmod orb7710mod");
  plat::System("/sbin/rmmod orb_fpga");
  return 0;
}
