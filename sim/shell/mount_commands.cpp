// mount and umount of the simulated board. The USB stick on "/mnt" is
// emulated (sim/usb_stick.h); every other mount only goes into the journal.
#include "sim/shell/builtin_commands.h"
#include "sim/root/usb_stick.h"

namespace sim {
namespace {

constexpr int kMountFailed = 32;  // mount(8): mount failure

// The operands of a mount or umount command line (options and their values
// left out).
std::vector<std::string> Operands(const std::vector<std::string>& args) {
  std::vector<std::string> operands;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-t" || arg == "-o" || arg == "-O") {
      ++i;
    } else if (arg.empty() || arg[0] != '-') {
      operands.push_back(arg);
    }
  }
  return operands;
}

bool IsMountPoint(const std::string& word) { return NormalizeDevicePath(word) == kUsbMountPoint; }

int Mount(CommandContext& context, const std::vector<std::string>& args) {
  const std::vector<std::string> operands = Operands(args);
  if (operands.size() != 2 || operands[0] != kUsbStickNode || !IsMountPoint(operands[1])) return 0;
  std::string error;
  if (MountUsbStick(context.board, &error) != 0) {
    context.Err("mount: mounting /dev/sda1 on /mnt failed: " + error + "\n");
    return kMountFailed;
  }
  return 0;
}

int Unmount(CommandContext& context, const std::vector<std::string>& args) {
  const std::vector<std::string> operands = Operands(args);
  if (operands.size() != 1 || (operands[0] != kUsbStickNode && !IsMountPoint(operands[0]))) return 0;
  std::string error;
  if (UnmountUsbStick(context.board, &error) != 0) {
    context.Err("umount: /mnt: " + error + "\n");
    return kMountFailed;
  }
  return 0;
}

}  // namespace

void RegisterMountCommands() {
  RegisterBuiltin("mount", Mount);
  RegisterBuiltin("umount", Unmount);
}

}  // namespace sim
