// Where the NTP programs the simulated device runs are: ntpsec's ntpd and
// ntpq (Debian's package when installed, else the copy unpacked into the
// source tree's .deps/ntpsec), ntpdig, the Python that runs the ntpsec
// tools, and the device-time shim. Fixed when the project is built; an
// environment variable of the same name as the function's constant
// overrides each.
#pragma once

#include <string>

namespace sim {

std::string NtpsecNtpd();     // ORB_NTPSEC_NTPD
std::string NtpsecNtpq();     // ORB_NTPSEC_NTPQ
std::string NtpsecNtpdig();   // ORB_NTPSEC_NTPDIG
std::string NtpsecPython();   // ORB_NTPSEC_PYTHON
std::string DeviceTimeShim();  // ORB_DEVTIME_SHIM

}  // namespace sim
