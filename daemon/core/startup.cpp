// Startup: the configuration, language and season tables, the line devices
// and the start of the sixteen worker threads in table order.
#include "daemon/core/startup.h"

#include <fcntl.h>

#include <atomic>
#include <cstdlib>

#include "daemon/config/config_file.h"
#include "daemon/core/daemon_state.h"
#include "daemon/core/device_handles.h"
#include "daemon/core/language_table.h"
#include "platform/io.h"
#include "src/orb_util/season_table.h"
#include "src/orblog/orb_log.h"

pthread_t athThreadHandles[THREAD_COUNT];
bool abThreadStarted[THREAD_COUNT];

namespace {

constexpr const char* kMakerSeasonFile = "/etc/krsn.tbl";
constexpr const char* kUserSeasonFile = "/etc/usersn.tbl";

struct tstLineDevice {
  const char* szPath;
  int nFlags;
  std::atomic<int>* pnHandle;
  const char* szError;
};

// Opened in this order.
const tstLineDevice kLineDevices[] = {
    {DCF1_IN_DEVICE, O_RDWR, &nDCF1DeviceHandle, "Startup: Can't open DCF1_IN_DEVICE"},
    {DCF2_IN_DEVICE, O_RDWR, &nDCF2DeviceHandle, "Startup: Can't open DCF2_IN_DEVICE"},
    {KRL_CONTROL_DEVICE, O_WRONLY, &nKRLControlDeviceHandle,
     "Startup : Can't open KRL_CONTROL_DEVICE"},
    {KRL_SIGNAL_DEVICE, O_RDWR, &nKRLSignalDeviceHandle, "Startup : Can't open KRL_SIGNAL_DEVICE"},
};

// A failed start: the message, Shutdown, exit status 1.
[[noreturn]] void Fail(const char* message) {
  PrintLogMsg(LOG_TYPE_ERROR, message);
  Shutdown();
  std::exit(1);
}

int LanguageOfConfig() {
  CConfigReadLock lock;
  const char* text = ReadConfigFile("GENERAL", "Language");
  return text != nullptr ? static_cast<int>(std::strtol(text, nullptr, 10)) : 0;
}

}  // namespace

int Startup() {
  PrintLogMsg(LOG_TYPE_INFO, "... Startup!");
  lConfigChanged.store(0, std::memory_order_relaxed);
  lORBState.store(0, std::memory_order_relaxed);

  if (OpenConfigFile() != 0) Fail("Startup: Can't open ORB_CONFIG_FILE");
  if (!InitMenuTables(LanguageOfConfig())) Fail("Startup: Can't open Menufiles");
  // Without the user's table the device runs with empty user seasons.
  const SeasonLoadResult seasons = LoadSeasonTables(kMakerSeasonFile, kUserSeasonFile);
  if (seasons == SeasonLoadResult::kNoMakerTable) Fail("Startup: Can't open Seasontable");
  if (seasons == SeasonLoadResult::kNoUserTable) {
    PrintLogMsg(LOG_TYPE_ERROR, "Startup: no /etc/usersn.tbl, user seasons empty");
  }

  for (const tstLineDevice& device : kLineDevices) {
    const int handle = plat::Open(device.szPath, device.nFlags);
    if (handle < 0) Fail(device.szError);
    device.pnHandle->store(handle, std::memory_order_relaxed);
  }

  // The serial lines (rows 13 and 14) share their message, so a failure of
  // either start reads the same.
  for (int row = 0; row < THREAD_COUNT; ++row) {
    if (StartThreadOfRow(row, athThreadHandles[row]) == 0) Fail(astThreadTable[row].szNotStarted);
    abThreadStarted[row] = true;
  }
  return 0;
}
