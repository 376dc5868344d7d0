/*
 * Makes the stored network settings take effect in a fixed order: every interface's PHY is reset
 * with its link mode, then the code waits `settle_ms`, and only then is the network reset. The
 * service settings are loaded and applied separately by ApplyNetworkServices.
 */
#include "daemon/config/network_apply.h"

#include "daemon/config/configuration.h"
#include "daemon/core/threads.h"
#include "platform/clock.h"
#include "src/orb_util/network_files.h"
#include "src/orb_util/network_phy.h"
#include "src/orb_util/network_services.h"

void ApplyNetworkConfig(const uint8_t* mac, int settle_ms) {
  tstNWConfig config;
  GetNWConfig(&config);
  for (size_t i = 0; i < NW_INTERFACE_COUNT; ++i) {
    ResetNWInterface(static_cast<int>(i), config.astIF[i].byLink);
  }
  plat::SleepMs(settle_ms);
  // ResetNetwork gets the address of the watch-dog counter, and the counter is set to 0 on both
  // sides of the call.
  nP_ConfigureWD = 0;
  ResetNetwork(&config, mac, &nP_ConfigureWD);
  nP_ConfigureWD = 0;
}

void ApplyNetworkServices() {
  tstNWServices services;
  GetNWServiceConfig(&services);
  ResetNetworkServices(&services);
}
