// orb7710, the time-server daemon: "orb7710" runs it in the console,
// "orb7710 -d" as a daemon. It prepares the board (production data,
// modules, FPGA, MAC), starts the worker threads, supervises them and ends
// every run with a reboot of the device.
#include <time.h>

#include <cstdio>

#include "daemon/core/daemon_main.h"
#include "daemon/core/daemon_state.h"
#include "daemon/core/hardware_test.h"
#include "daemon/core/signals.h"
#include "daemon/core/startup.h"
#include "daemon/core/watchdog.h"
#include "daemon/hw/hw_gpio.h"
#include "daemon/hw/hw_i2c.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "src/orblog/orb_log.h"

namespace {

// 2000-01-01 00:00:00 UTC: the time the device starts with until the time
// thread finds the real one.
constexpr time_t kStartTime = 946684800;
constexpr uint8_t kGpioTestMode = 80;
constexpr int kStartTimeout = 15;

}  // namespace

int main(int argc, char** argv) {
  // Lines reach a pipe or file at once, as they reach a terminal.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  PrintBanner();
  if (!plat::Init(argc, argv)) return 1;

  bool daemon_mode = false;
  if (!CheckCommandLine(argc, argv, &daemon_mode)) return 1;
  if (daemon_mode) BecomeDaemon();
  InstallSignalHandlers();

  const timespec start{kStartTime, 0};
  plat::DeviceClock().Set(start);

  // The test-mode jumper replaces the rest by the manufacturing test.
  InitGPIOPin(kGpioTestMode, 0, 0);
  if (GetGPIOPinState(kGpioTestMode) == 0) {
    PrintLogMsg(LOG_TYPE_INFO, "... Testmode");
    HardwareTest();
    return 0;
  }

  if (OpenI2CBus() != 0) {
    PrintLogMsg(LOG_TYPE_ERROR, "main: error can't open I2C");
    return 1;
  }
  if (CheckProductionData() != 0) return 1;
  InitHardware();

  // A failure from here on releases what was set up (Shutdown) and ends
  // with the watchdog armed.
  const int watchdog = StartWD(0, kStartTimeout);
  nWatchdogHandle.store(watchdog, std::memory_order_relaxed);
  if (watchdog < 0) {
    Shutdown();
    return 1;
  }
  ClearWD(watchdog);
  if (PrepareDevices() != 0) {
    Shutdown();
    return 1;
  }
  CheckMACAddress();
  ApplyMACFile();
  CheckSSHKeyDir();
  return RunStartStopLoop();
}
