// The device's NTP programs in a device root: "/orbapp/bin/ntpd" and
// "/orbapp/bin/ntpdate" are links to the programs of this build, so that the
// device's shell runs them for real.
#pragma once

#include <string>

namespace sim {

// 0, or -1 when a link cannot be made.
int InstallNtpPrograms(const std::string& root);

}  // namespace sim
