// Kernel modules and device nodes of the simulated board: "insmod" records
// the module in <root>/board/modules and creates its nodes under <root>/dev
// as udev would (plain marker files), "rmmod" takes it out again, "mknod"
// creates a node.
#pragma once

#include <string>
#include <vector>

#include "sim/board/board.h"

namespace sim {

constexpr const char* kModulesFile = "modules";

// Names of the loaded modules ("orb_fpga", "orb7710mod"), in load order.
std::vector<std::string> LoadedModules(const Board& board);
bool IsModuleLoaded(const Board& board, const std::string& name);
// Forgets every module (the device has rebooted).
void UnloadAllModules(const Board& board);
// The nodes a module's driver announces.
std::vector<std::string> ModuleNodes(const std::string& module);
// Creates a device node (marker file) unless it exists; an A/D converter
// node gets its default sample. 0 or -1.
int CreateDeviceNode(const Board& board, const std::string& device_path);

}  // namespace sim
