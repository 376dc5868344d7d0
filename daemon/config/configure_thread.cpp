// P_Configure: start of the thread and its cycle.
#include "daemon/config/configure_thread.h"

#include <pthread.h>

#include <atomic>
#include <cstring>

#include "daemon/config/config_requests.h"
#include "daemon/config/configuration.h"
#include "daemon/config/network_apply.h"
#include "daemon/config/usb_stick.h"
#include "daemon/core/daemon_state.h"
#include "daemon/core/feature_set.h"
#include "daemon/core/threads.h"
#include "daemon/core/versions.h"
#include "daemon/hw/hw_fram.h"
#include "platform/clock.h"
#include "shared_data/config_data.h"
#include "shared_data/data_offset_file.h"
#include "shared_data/data_offsets.h"
#include "src/orb_util/network_info.h"
#include "src/orblog/orb_log.h"

namespace {

// The run flag is set by StartConfigure before the thread exists. It is cleared by StopConfigure
// or by a failed startup, and P_Configure tests it after each step.
std::atomic<bool> bRunConfigure{false};

// The process's access object of the Shared data area, created by the
// first start of the thread and kept for the other threads.
bool CreateSharedArea() {
  // Once created, the object is reused, so later calls return true without creating a new buffer.
  if (poConfigData != nullptr) return true;
  CConfigData* area = new CConfigData;
  poConfigData = area;
  return area->CreateConfigDataBuffer(true);
}

void PublishAll() {
  FillConfigData();
  FillVersionsData();
  poConfigData->SetConfigLong(OFS_PROD_FEATURE_SET, lProdORBFeatureSet.load(std::memory_order_relaxed));
  PrintDataOffset();
}

bool ReadDeviceMAC(uint8_t* mac) {
  bool ok = true;
  // The MAC is zeroed first, so a failed ReadMAC leaves all zeros and the default MAC is used
  // below.
  std::memset(mac, 0, 6);
  if (ReadMAC(mac) != 0) {
    PrintLogMsg(LOG_TYPE_ERROR, "P_Configure: ReadMAC error");
    ok = false;
  }
  static const uint8_t kZero[6] = {0, 0, 0, 0, 0, 0};
  // An all-zero MAC, whether from a read error or an empty FRAM, is replaced by DEFAULT_KARU_MAC.
  // Only a read error makes the result false.
  if (std::memcmp(mac, kZero, sizeof kZero) == 0) {
    std::memcpy(mac, DEFAULT_KARU_MAC, sizeof DEFAULT_KARU_MAC);
    PrintLogMsg(LOG_TYPE_ERROR, "P_Configure: set KARU default MAC");
  }
  return ok;
}

}  // namespace

int StartConfigure(pthread_t& thread) {
  bRunConfigure = true;
  // The flag is set before the thread is created so that the thread's first check does not end its
  // loop. If creation fails, the flag is cleared again and 0 is returned.
  if (pthread_create(&thread, nullptr, P_Configure, nullptr) != 0) {
    bRunConfigure = false;
    PrintLogMsg(LOG_TYPE_ERROR, "StartConfigure: Can't create ConfigureThread");
    return 0;
  }
  return 1;
}

// This returns 1 only to the caller that actually cleared a set flag. A second call returns 0.
int StopConfigure() { return bRunConfigure.exchange(false) ? 1 : 0; }

bool ConfigureStartup(tstConfigureState& state) {
  bool ok = true;
  if (!CreateSharedArea()) {
    PrintLogMsg(LOG_TYPE_ERROR, "P_Configure: poConfigData not createtd");
    ok = false;
  }
  // Startup goes on after a failure: publication and the network setup still run. The false result
  // only ends the loop after the first step.
  PublishAll();
  if (!ReadDeviceMAC(state.abyMAC)) ok = false;
  ApplyNetworkConfig(state.abyMAC, 10);
  plat::SleepMs(10);
  ApplyNetworkServices();
  return ok;
}

void ConfigureStep(tstConfigureState& state) {
  // The steps run in the order 0 once, then 1, 3, and 2 (default), and back to 1.
  switch (state.byStep) {
    case 0:
      plat::SleepMs(500);
      SetORBState(ORB_STATE_CONFIGURED);
      state.nNWInfoCount = 0;
      state.byStep = 1;
      break;
    case 1:
      // After the counter is reset to NWINFO_CYCLES, it takes 100 decrements and then a refresh,
      // so the network information is refreshed once every 101 cycles.
      if (state.nNWInfoCount == 0) {
        FillNWInfo();
        state.nNWInfoCount = NWINFO_CYCLES;
      } else {
        --state.nNWInfoCount;
      }
      // The USB counter is decremented here and tested in step 3. Starting from 5, the first check
      // happens in the fifth cycle.
      --state.nUSBCount;
      state.byStep = 3;
      break;
    case 3:
      if (state.nUSBCount <= 0) {
        CheckUSBStick(state);
        state.nUSBCount = USB_CHECK_CYCLES;
      }
      state.byStep = 2;
      break;
    default:
      // Step 2 falls through to this branch. The 100 ms sleep paces the whole cycle.
      ProcessConfigRequests(state);
      plat::SleepMs(100);
      state.byStep = 1;
      break;
  }
}

void* P_Configure(void*) {
  tstConfigureState state;
  if (!ConfigureStartup(state)) bRunConfigure = false;
  // The do-while runs at least one step even after a failed startup, so step 0 still sets
  // ORB_STATE_CONFIGURED.
  do {
    ConfigureStep(state);
    nP_ConfigureWD = 0;
  } while (bRunConfigure);
  return nullptr;
}

void ReleaseConfigDataBuffer() {
  delete poConfigData;
  // Clearing the pointer lets a later CreateSharedArea make a new object.
  poConfigData = nullptr;
}
