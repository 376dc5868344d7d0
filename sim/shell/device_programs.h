// The programs of the device that the simulated shell runs for real: a
// program file inside the root named by its device path (such as the NTP
// programs "/orbapp/bin/ntpd" and "/orbapp/bin/ntpdate" that `orbsim init`
// installs), and "ntpq", which is ntpsec's query program run by the host's
// Python. Only compiled programs of the host's machine count: a script of
// the root would run with the host's shell on host paths, and the
// appliance's own programs are built for its processor.
#pragma once

#include <string>
#include <vector>

#include "sim/shell/command_registry.h"

namespace sim {

// The host command line for a command; empty when it names none of these.
std::vector<std::string> DeviceProgramArgv(const CommandContext& context,
                                           const std::vector<std::string>& args);

// Starts argv without waiting for it (a command ending in '&'); its
// process is not a child of the caller. 0, or 127 when it cannot start.
int StartDeviceProgram(const std::vector<std::string>& argv);

// Replaces the calling process by argv; returns only on failure.
void ExecDeviceProgram(const std::vector<std::string>& argv);

}  // namespace sim
