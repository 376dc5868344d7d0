// Bringing the network up from the settings: the system's network files
// and the commands that restart networking and the DHCPv6 client.
#pragma once

#include <atomic>
#include <cstdint>

#include "src/orb_util/network_records.h"

// Device paths of the generated files.
constexpr const char* NETWORK_CONFIG_FILE = "/etc/network/interfaces";
constexpr const char* ETC_HOSTNAME_FILE = "/etc/hostname";
constexpr const char* RESOLV_CONF_FILE = "/etc/resolv.conf";
constexpr const char* DHCPV6_CONF_FILE = "/etc/dhcpv6.conf";
// The kernel's host name (written to set it, read to learn it).
constexpr const char* KERNEL_HOSTNAME_FILE = "/proc/sys/kernel/hostname";

// Takes the interfaces down, writes "/etc/network/interfaces" and
// "/etc/hostname" and sets the host name, restarts networking (detached),
// adds eth0's IPv6 address, writes "/etc/resolv.conf" when eth0 is static,
// writes "/etc/dhcpv6.conf" and starts the DHCPv6 client (detached) for the
// interfaces that use it. `mac` is the device's MAC address (6 bytes),
// written for eth1. `watchdog` (may be null) is the calling thread's
// watch-dog counter: it is set to 0 after every step, so that the supervision
// does not take the thread for dead meanwhile. Every value of `config` is
// checked first (network_values.h). Returns 0, or -1 when a file cannot be
// written; the files written before stay, and nothing further is started.
int ResetNetwork(const tstNWConfig* config, const uint8_t* mac, std::atomic<int>* watchdog);
