// What the simulated device sees of real networking. The device's own
// network configuration (files, commands) stays in its root; only reading the
// actual interface state looks at the host:
// - the device's eth0 and eth1 are host interfaces chosen by the environment
//   variables ORB_ETH0 and ORB_ETH1, the loopback interface "lo" when unset;
// - the device path "/proc/net/..." (routes, interface tables) is the host's
//   "/proc/net/...". Nothing of the device writes there, and the kernel
//   offers no writable file in it.
#pragma once

#include <string>

namespace sim {

// Host interface of a device interface name: ORB_ETH0 / ORB_ETH1 (or "lo")
// for "eth0" / "eth1", any other name unchanged.
std::string HostInterfaceOf(const std::string& device_name);

// True for a device path below "/proc/net/".
bool IsHostNetworkPath(const std::string& device_path);

}  // namespace sim
