// Running a real program of the host from an emulated command (only where
// the caller has made sure that it changes nothing of the host, e.g. "ip"
// inside the device's network namespace).
#pragma once

#include <string>
#include <vector>

#include "sim/shell/command_registry.h"

namespace sim {

// Runs argv[0] (an absolute path) with the arguments, its output and errors
// going to the context's descriptors, and waits for it. Returns its exit
// code, 128 + the signal that ended it, or 127 when it could not be run.
int RunRealProgram(const CommandContext& context, const std::vector<std::string>& argv);

}  // namespace sim
