// The kernel switches under "/proc/sys" that the daemon writes: on the
// simulated board they are plain files of the device root, laid out here
// with the kernel's values at boot.
#pragma once

#include <string>

namespace install {

// "/proc/sys/net/ipv6/conf/eth0/disable_ipv6" and the same for eth1, "0".
int InstallProcSysFiles(const std::string& root);

}  // namespace install
