// orbsim usb: plugs a folder into the board's USB socket as a stick, or
// pulls it out again.
#include <cstdio>

#include "sim/orbsim/orbsim_commands.h"
#include "sim/root/usb_stick.h"

namespace orbsim {

int Usb(const sim::Board& board, const Args& args) {
  std::string error;
  if (args.size() == 2 && args[0] == "plug") {
    if (sim::PlugUsbStick(board, args[1], &error) != 0) {
      std::fprintf(stderr, "orbsim: usb plug: %s\n", error.c_str());
      return kFailed;
    }
  } else if (args.size() == 1 && args[0] == "pull") {
    if (sim::PullUsbStick(board, &error) != 0) {
      std::fprintf(stderr, "orbsim: usb pull: %s\n", error.c_str());
      return kFailed;
    }
  } else if (!args.empty()) {
    return UsageError("usage: orbsim usb [plug <folder> | pull]");
  }
  const sim::UsbStickInfo stick = sim::GetUsbStick(board);
  if (!stick.plugged) {
    std::printf("usb: no stick\n");
  } else {
    std::printf("usb: stick %s%s\n", stick.folder.c_str(), stick.mounted ? " (mounted on /mnt)" : "");
  }
  return kOk;
}

}  // namespace orbsim
