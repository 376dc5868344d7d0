// The board's kernel modules, their device nodes and the FPGA: loaded,
// created and downloaded before any thread starts. The watchdog runs with
// 15 s meanwhile and is fed between the long steps.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>

#include "daemon/core/daemon_main.h"
#include "daemon/core/daemon_state.h"
#include "daemon/core/watchdog.h"
#include "daemon/hw/hw_fpga_download.h"
#include "platform/clock.h"
#include "platform/commands.h"
#include "platform/io.h"
#include "src/orblog/orb_log.h"

namespace {

// The shell commands that load and unload one kernel module; LoadModule runs the unload only to
// clear the way for a second load.
struct tstModule {
  const char* szInsmod;
  const char* szRmmod;
};

const tstModule kFpgaModule = {"/sbin/insmod /lib/modules/orb_fpga.ko", "/sbin/rmmod orb_fpga"};
const tstModule kMainModule = {"/sbin/insmod /lib/modules/orb7710mod.ko", "/sbin/rmmod orb7710mod"};

// A device node and the mknod command that creates it; the command runs only when Stat cannot find
// the path.
struct tstDeviceNode {
  const char* szPath;
  const char* szMknod;
};

// Nodes of the FPGA module, created right after it loads and before the FPGA download needs them.
const tstDeviceNode kFpgaNodes[] = {
    {"/dev/orb_fpga0", "mknod /dev/orb_fpga0 c 249 0"},
    {"/dev/orb_fpga3", "mknod /dev/orb_fpga3 c 249 3"},
};

// In this order.
const tstDeviceNode kMainNodes[] = {
    {"/dev/orb_7710_0", "mknod /dev/orb_7710_0 c 248 0"},
    {"/dev/orb_7710_1", "mknod /dev/orb_7710_1 c 248 1"},
    {"/dev/orb_7710_2", "mknod /dev/orb_7710_2 c 248 2"},
    {"/dev/orb_7710_3", "mknod /dev/orb_7710_3 c 248 3"},
    {"/dev/orb_7710_4", "mknod /dev/orb_7710_4 c 248 4"},
    {"/dev/orb_7710_6", "mknod /dev/orb_7710_6 c 248 6"},
    {"/dev/orb_7710_7", "mknod /dev/orb_7710_7 c 248 7"},
    {"/dev/orb_7710_8", "mknod /dev/orb_7710_8 c 248 8"},
    {"/dev/sinec", "mknod /dev/sinec c 244 0"},
    {"/dev/adc0", "mknod /dev/adc0 c 245 0"},
    {"/dev/adc1", "mknod /dev/adc1 c 245 1"},
    {"/dev/adc2", "mknod /dev/adc2 c 245 2"},
    {"/dev/adc3", "mknod /dev/adc3 c 245 3"},
};

constexpr const char* kVersionDevice = "/dev/orb_7710_6";
// With one second between tries, the wait for the main module lasts about 22 s, longer than the 15
// s watchdog timeout, so each try must feed the watchdog.
constexpr int kVersionDeviceTries = 22;
constexpr int64_t kModuleSettleMs = 50;

void FeedWatchdog() { ClearWD(nWatchdogHandle.load(std::memory_order_relaxed)); }

void StopWatchdog() {
  StopWD(nWatchdogHandle.load(std::memory_order_relaxed));
  nWatchdogHandle.store(-1, std::memory_order_relaxed);
}

// The insmod once more after an rmmod when the shell could not be run.
void LoadModule(const tstModule& module) {
  if (plat::System(module.szInsmod) == -1) {
    plat::System(module.szRmmod);
    plat::System(module.szInsmod);
  }
}

// Taking the array by reference lets N come from the table itself, so each table is walked without
// a separate count.
template <size_t N>
void CreateMissingNodes(const tstDeviceNode (&nodes)[N]) {
  for (const tstDeviceNode& node : nodes) {
    struct stat st;
    if (plat::Stat(node.szPath, &st) != 0) plat::System(node.szMknod);
  }
}

// At most two downloads; each failure is logged, the second as permanent.
int DownloadFPGAWithRetry() {
  if (DownloadFPGA() == 0) return 0;
  PrintLogMsg(LOG_TYPE_ERROR, "main : FPGA download failed 1 time");
  if (DownloadFPGA() == 0) return 0;
  PrintLogMsg(LOG_TYPE_ERROR, "main : FPGA download failed permanently");
  return -1;
}

// The main module is there once its version device opens.
int WaitForMainModule() {
  // A failed open sleeps 1 s and then feeds the watchdog, so no gap between feeds reaches the 15 s
  // timeout.
  for (int attempt = 0; attempt < kVersionDeviceTries; ++attempt) {
    const int fd = plat::Open(kVersionDevice, O_RDONLY);
    if (fd >= 0) {
      plat::Close(fd);
      return 0;
    }
    std::perror("open VERSIONDEVICE");
    plat::SleepS(1);
    FeedWatchdog();
  }
  PrintLogMsg(LOG_TYPE_ERROR, "main: Can't open VERSIONDEVICE");
  return -1;
}

}  // namespace

// The FPGA module and its nodes, the FPGA download, a 50 ms pause, the main module and its nodes,
// then the wait for its version device. 0 on success, -1 on failure.
int PrepareDevices() {
  LoadModule(kFpgaModule);
  CreateMissingNodes(kFpgaNodes);
  if (DownloadFPGAWithRetry() != 0) {
    // On failure the watchdog is stopped and its handle set to -1.
    StopWatchdog();
    return -1;
  }
  plat::SleepMs(kModuleSettleMs);
  LoadModule(kMainModule);
  CreateMissingNodes(kMainNodes);
  // Fed just before the wait, so the wait starts with a full timeout.
  FeedWatchdog();
  if (WaitForMainModule() != 0) {
    StopWatchdog();
    return -1;
  }
  return 0;
}
