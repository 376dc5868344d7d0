// The start/stop part of the daemon: the threads start, main waits for the
// time thread, checks the FPGA and supervises (P_Control); whatever ends the
// supervision leads to the stop, an optional software update, the stop of
// the menu program and the reboot of the device.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "daemon/core/control.h"
#include "daemon/core/daemon_main.h"
#include "daemon/core/daemon_state.h"
#include "daemon/core/feature_set.h"
#include "daemon/core/fpga_version.h"
#include "daemon/core/startup.h"
#include "daemon/core/watchdog.h"
#include "daemon/hw/hw_fpga_regs.h"
#include "platform/clock.h"
#include "platform/commands.h"
#include "src/orblog/orb_log.h"
#include "src/procctrl/procctrl.h"

std::atomic<uint8_t> byORB7710_HW_Version{0};

namespace {

constexpr int kSigTerm = 15;
constexpr int kStartTimeout = 15;    // s, while starting and updating
constexpr int kRebootTimeout = 255;  // s, until the device has rebooted
constexpr int64_t kMenuStopMs = 100;
constexpr int64_t kRebootDelayUs = 999999;
constexpr int kPcbVersionShift = 3;

int Watchdog() { return nWatchdogHandle.load(std::memory_order_relaxed); }

void StopWatchdog() {
  StopWD(Watchdog());
  nWatchdogHandle.store(-1, std::memory_order_relaxed);
}

// A descriptor that is open is kept; otherwise the watchdog is opened.
void OpenWatchdog(int seconds) {
  const int fd = Watchdog();
  nWatchdogHandle.store(StartWD(fd >= 0 ? fd : 0, seconds), std::memory_order_relaxed);
}

[[noreturn]] void FpgaNotRunning(const char* message, const char* printed) {
  PrintLogMsg(LOG_TYPE_ERROR, message);
  StopWatchdog();
  std::printf("%s", printed);
  Shutdown();
  std::exit(1);
}

// The FPGA version once the time thread has reset the FPGA.
void CheckFPGA() {
  std::printf("\n --------------------------------------\n");
  uint8_t index = 0;
  if (ReadFPGAVersion(szVersionFPGA, index) != 0) {
    FpgaNotRunning("main: FPGA not running 1", "main: FPGA not running 1\n");
  }
  byFPGAVersionIdx = index;
  if (std::strncmp(szVersionFPGA, FPGA_SOFTWARE_NUMBER, std::strlen(FPGA_SOFTWARE_NUMBER)) != 0) {
    char printed[FPGA_VERSION_TEXT_SIZE + 40];
    std::snprintf(printed, sizeof printed, "main: FPGA not running 2: %s\n", szVersionFPGA);
    FpgaNotRunning("main: FPGA not running 2", printed);
  }
  bFPGAVersionRead.store(true);
  std::printf("  FPGA Version: %s\n", szVersionFPGA);
  const uint8_t pcb = static_cast<uint8_t>(ReadFPGAStatus() >> kPcbVersionShift);
  byORB7710_HW_Version.store(pcb, std::memory_order_relaxed);
  std::printf("  PCB Version: %X (FPGA HW identifier)\n", pcb);
  PrintLogMsgF(LOG_TYPE_INFO, "PCB Version: %X (FPGA HW identifier)", pcb);
  std::printf(" --------------------------------------\n");
}

// A time thread that has not started after this long never will: the start
// ends like a failed supervision, in the stop and the reboot.
constexpr int64_t kTimeStartLimitMs = 60000;

void RunSupervision() {
  Startup();
  if (WaitForTimeThread(kTimeStartLimitMs)) {
    CheckFPGA();
    bControlActive.store(true, std::memory_order_relaxed);
    SetORBState(ORB_STATE_SUPERVISING);
    P_Control();
  } else {
    bStopRequest.store(true);
  }
  if (!TestConfigChanged(CFG_CHANGED_UPDATE_FTP | CFG_CHANGED_UPDATE_USB)) Shutdown();
}

void SoftwareUpdate(const char* message, const char* orb_label, const char* orb_command,
                    const char* lyr_label, const char* lyr_command) {
  PrintLogMsg(LOG_TYPE_INFO, message);
  const bool orb = IsORBVariant();
  if (orb && orb_label != nullptr) std::printf("%s\n", orb_label);
  if (!orb && lyr_label != nullptr) std::printf("%s\n", lyr_label);
  plat::System(orb ? orb_command : lyr_command);
  OpenWatchdog(kStartTimeout);
  Shutdown();
}

// Repeats the stop every 100 ms until no such process runs.
void StopMenuProgram(const char* command) {
  while (StopAppl(command, kSigTerm) == 0) plat::SleepMs(kMenuStopMs);
}

}  // namespace

int RunStartStopLoop() {
  std::printf("main: Start-stop part of the processes\n");
  // Every end of the supervision sets bStopRequest, so this runs once.
  while (!bStopRequest.load(std::memory_order_relaxed)) RunSupervision();

  StopWatchdog();
  if (TestConfigChanged(CFG_CHANGED_UPDATE_FTP)) {
    SoftwareUpdate("main: Software update FTP", "SYSTEM_UPDATE_FTP", "/orbapp/bin/orbupdate.sh ftp",
                   "SYSTEM_LYR_UPDATE_FTP", "/orbapp/bin/lyrupdate.sh ftp");
  }
  if (TestConfigChanged(CFG_CHANGED_UPDATE_USB)) {
    SoftwareUpdate("main: Software update USB", nullptr, "/orbapp/bin/orbupdate.sh usb", nullptr,
                   "/orbapp/bin/lyrupdate.sh usb");
  }
  // Only a watchdog reopened by an update is still open here.
  if (Watchdog() >= 0) ClearWD(Watchdog());
  StopMenuProgram("/orbapp/bin/orb7710menu");
  StopMenuProgram("orb7710menu");

  std::printf("\n**************************************\n");
  std::printf("* orb7710 will be halted             *\n");
  std::printf("**************************************\n");

  OpenWatchdog(kRebootTimeout);
  plat::SleepUs(kRebootDelayUs);
  plat::System("busybox reboot -f");
  return 0;
}
