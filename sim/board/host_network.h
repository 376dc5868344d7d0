// What the simulated device sees of real networking. The device's network
// files stay in its root; reading the actual interface state looks at the
// network the process runs in:
// - in the device's own network namespace (started with ORB_NET=ns, see
//   device_network.h) eth0 and eth1 ARE the device's interfaces;
// - elsewhere the device's eth0 and eth1 are host interfaces chosen by the
//   environment variables ORB_ETH0 and ORB_ETH1, the loopback interface "lo"
//   when unset;
// - the device path "/proc/net/..." (routes, interface tables) is the
//   process's own "/proc/net/..." (the namespace's view in a namespace).
//   Nothing of the device writes there, and the kernel offers no writable
//   file in it.
#pragma once

#include <string>

namespace sim {

// Host interface of a device interface name: ORB_ETH0 / ORB_ETH1 (or "lo")
// for "eth0" / "eth1", any other name unchanged; every name unchanged with
// ORB_NET=ns.
std::string HostInterfaceOf(const std::string& device_name);

// True for a device path below "/proc/net/".
bool IsHostNetworkPath(const std::string& device_path);

}  // namespace sim
