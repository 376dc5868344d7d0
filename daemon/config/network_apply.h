// Making the network settings of the configuration ini effective: the PHYs
// of eth0 and eth1, the system's network configuration and the network
// services (SSH, FTP, Telnet).
#pragma once

#include <cstdint>

// Loads the network settings, programs both PHYs with their link modes,
// waits `settle_ms` and configures the network for the MAC address `mac`
// (6 bytes). The configuration thread's watch-dog counter is kept at 0
// meanwhile.
void ApplyNetworkConfig(const uint8_t* mac, int settle_ms);
// Loads the network service settings and starts or stops the services.
void ApplyNetworkServices();
