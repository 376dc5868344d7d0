// Runs a program of the simulated device's NTP service on the device's
// time: without the right to set the host's clock and with the
// device-time shim preloaded (ORB_ROOT is passed on, so the shim reads that
// root's clock).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace sim {

// Starts argv[0] (a path) with argv; its standard output goes to out_fd
// when that is not -1. The child's pid, or -1.
pid_t SpawnOnDeviceTime(const std::vector<std::string>& argv, int out_fd);

}  // namespace sim
