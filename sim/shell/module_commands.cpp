// insmod, rmmod and mknod of the simulated board.
#include "sim/shell/module_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "sim/shell/builtin_commands.h"
#include "sim/board/driver_devices.h"
#include "sim/root/file_util.h"

namespace sim {
namespace {

// Takes the base name and strips one trailing ".ko": "/lib/modules/orb_fpga.ko" -> "orb_fpga". A
// name that is exactly ".ko" is kept as it is.
std::string ModuleName(const std::string& word) {
  std::string name = BaseName(word);
  if (name.size() > 3 && name.compare(name.size() - 3, 3, ".ko") == 0) {
    name.resize(name.size() - 3);
  }
  return name;
}

void StoreModules(const Board& board, const std::vector<std::string>& modules) {
  std::string text;
  for (const std::string& module : modules) text += module + "\n";
  // Rewrites the whole list, one name per line, in a single atomic write. A reader sees either the
  // old list or the new one.
  WriteFileAtomic(board.StatePath(kModulesFile), text);
}

// A converter node made by the driver starts with the sample of a fresh board.
void EnsureAdcSample(const Board& board, int channel) {
  // A sample that is already stored (non-negative) is kept, so making the node again does not
  // reset a value the test set.
  if (GetAdc(board, channel) >= 0) return;
  // Channels 0 and 2 get the supply default; every other channel gets the line-current default.
  bool supply = channel == 0 || channel == 2;
  SetAdc(board, channel, supply ? kDefaultSupplyRaw : kDefaultLineCurrentRaw);
}

int InsertModule(CommandContext& context, const std::vector<std::string>& args) {
  if (args.size() < 2) {
    context.Err("insmod: missing module\n");
    return 1;
  }
  std::string file = context.HostPathOf(args[1]);
  struct stat st;
  // The module file only has to exist as a regular file under the root. Its content is never read.
  if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    context.Err("insmod: can't read '" + args[1] + "': No such file or directory\n");
    return 1;
  }
  std::string name = ModuleName(args[1]);
  std::vector<std::string> modules = LoadedModules(context.board);
  // Loading a module twice fails with "File exists" and leaves the list and nodes as they were.
  if (std::find(modules.begin(), modules.end(), name) != modules.end()) {
    context.Err("insmod: can't insert '" + args[1] + "': File exists\n");
    return 1;
  }
  modules.push_back(name);
  StoreModules(context.board, modules);
  // The nodes are made after the module is recorded. A node that cannot be made does not undo the
  // insmod.
  for (const std::string& node : ModuleNodes(name)) CreateDeviceNode(context.board, node);
  return 0;
}

int RemoveModule(CommandContext& context, const std::vector<std::string>& args) {
  if (args.size() < 2) {
    context.Err("rmmod: missing module\n");
    return 1;
  }
  // ".ko" is stripped here as in insmod, so "rmmod orb_fpga.ko" works. No file check is made, and
  // the module's nodes stay in /dev.
  std::string name = ModuleName(args[1]);
  std::vector<std::string> modules = LoadedModules(context.board);
  auto found = std::find(modules.begin(), modules.end(), name);
  if (found == modules.end()) {
    context.Err("rmmod: can't unload module '" + name + "': No such file or directory\n");
    return 1;
  }
  modules.erase(found);
  StoreModules(context.board, modules);
  return 0;
}

int MakeNode(CommandContext& context, const std::vector<std::string>& args) {
  // Types c, b and u need MAJOR and MINOR (five words); p needs only NAME and TYPE. The numbers
  // are checked for presence only and never used.
  if (args.size() < 3 || (args[2] != "c" && args[2] != "b" && args[2] != "u" && args[2] != "p") ||
      (args[2] != "p" && args.size() < 5)) {
    context.Err("mknod: usage: mknod NAME TYPE [MAJOR MINOR]\n");
    return 1;
  }
  std::string device_path = context.DevicePathOf(context.HostPathOf(args[1]));
  // An empty device path is reported as "File exists", the same as a node that is already there.
  if (device_path.empty() || Exists(context.board.HostPath(device_path))) {
    context.Err("mknod: " + args[1] + ": File exists\n");
    return 1;
  }
  if (CreateDeviceNode(context.board, device_path) != 0) {
    context.Err("mknod: " + args[1] + ": " + std::strerror(errno) + "\n");
    return 1;
  }
  return 0;
}

}  // namespace

std::vector<std::string> LoadedModules(const Board& board) {
  std::vector<std::string> modules;
  std::string text;
  // A missing state file means no modules are loaded.
  if (!ReadWholeFile(board.StatePath(kModulesFile), &text)) return modules;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    // Empty lines are skipped, and a last line without a newline still counts.
    if (end > pos) modules.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return modules;
}

bool IsModuleLoaded(const Board& board, const std::string& name) {
  std::vector<std::string> modules = LoadedModules(board);
  return std::find(modules.begin(), modules.end(), name) != modules.end();
}

void UnloadAllModules(const Board& board) { StoreModules(board, {}); }

std::vector<std::string> ModuleNodes(const std::string& module) {
  // Any other module announces no nodes.
  if (module == "orb_fpga") return {"/dev/orb_fpga0", "/dev/orb_fpga3"};
  if (module == "orb7710mod") {
    return {"/dev/orb_7710_0", "/dev/orb_7710_1", "/dev/orb_7710_2", "/dev/orb_7710_3",
            "/dev/orb_7710_4", "/dev/orb_7710_6", "/dev/orb_7710_7", "/dev/orb_7710_8",
            "/dev/sinec",      "/dev/adc0",       "/dev/adc1",       "/dev/adc2",
            "/dev/adc3"};
  }
  return {};
}

int CreateDeviceNode(const Board& board, const std::string& device_path) {
  std::string path = board.HostPath(device_path);
  if (!Exists(path)) {
    // O_EXCL together with tolerating EEXIST makes a node created by someone else between Exists
    // and open count as success.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) return -1;
    if (fd >= 0) ::close(fd);
  }
  int channel = AdcChannel(device_path);
  // The default sample is ensured even when the node already existed.
  if (channel >= 0) EnsureAdcSample(board, channel);
  return 0;
}

void RegisterModuleCommands() {
  RegisterBuiltin("insmod", InsertModule);
  RegisterBuiltin("rmmod", RemoveModule);
  RegisterBuiltin("mknod", MakeNode);
}

}  // namespace sim
