// A program of the device in the device's process list: registered when it
// starts (plat::Init), again in each child it forks (a child runs the same
// command line until it runs another), and taken out when it exits normally.
#pragma once

#include <string>
#include <vector>

#include "sim/board/board.h"

namespace sim {

// The device's command line of a program started as argv on the host:
// argv[0] becomes "/orbapp/bin/<name>" unless the program file lies inside
// the root, where it keeps its device path.
std::vector<std::string> DeviceCommandLine(const std::string& root, int argc, char** argv);

// Registers the calling process with that command line for the rest of its
// life. The root must outlive the process (it is the device).
void RegisterThisProgram(const std::string& root, const std::vector<std::string>& args);

}  // namespace sim
