// The USB stick of the simulated board: a host folder that `orbsim usb plug`
// puts into the board's USB socket and `orbsim usb pull` takes out. While it
// is plugged the block device node "/dev/sda1" exists under the root; the
// emulated "mount /dev/sda1 /mnt" copies the stick's files into "<root>/mnt"
// and "umount /mnt" writes new and changed files back to the folder and
// empties "<root>/mnt" again.
#pragma once

#include <string>

#include "sim/board/board.h"

namespace sim {

constexpr const char* kUsbStickState = "usb_stick";  // record of the board state
constexpr const char* kUsbStickNode = "/dev/sda1";
constexpr const char* kUsbMountPoint = "/mnt";
// The bus entry of the stick; the device logs it off by writing its "remove".
constexpr const char* kUsbBusEntry = "/sys/bus/usb/devices/1-1";

struct UsbStickInfo {
  bool plugged = false;
  bool mounted = false;
  std::string folder;  // host folder of the stick
};

UsbStickInfo GetUsbStick(const Board& board);

// Each returns 0, or -1 with *error set.
int PlugUsbStick(const Board& board, const std::string& folder, std::string* error);
// A mounted stick is unmounted first (its changes written back).
int PullUsbStick(const Board& board, std::string* error);
int MountUsbStick(const Board& board, std::string* error);
int UnmountUsbStick(const Board& board, std::string* error);

}  // namespace sim
