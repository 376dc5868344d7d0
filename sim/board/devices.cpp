// The device nodes of the simulated board and the board's system calls.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "sim/board/device.h"
#include "sim/board/driver_devices.h"
#include "sim/board/fpga_download.h"
#include "sim/board/gpio.h"
#include "sim/board/i2c_bus.h"
#include "sim/shell/module_commands.h"
#include "sim/board/watched_file.h"
#include "sim/board/watchdog.h"
#include "sim/serial/serial_ports.h"

namespace sim {

namespace {

constexpr long kTimeBaseSyscall = 379;
constexpr const char* kFpgaModule = "orb_fpga";
constexpr const char* kMainModule = "orb7710mod";

// A node of a loadable module: it exists once created with mknod (a file
// of the root) and answers while its module is loaded.
struct ModuleNode {
  const char* path;
  const char* module;
  int minor;  // of the main module; -1 for the others
};

const ModuleNode kModuleNodes[] = {
    {"/dev/orb_fpga0", kFpgaModule, -1},  {"/dev/orb_fpga3", kFpgaModule, -1},
    {"/dev/orb_7710_0", kMainModule, 0}, {"/dev/orb_7710_1", kMainModule, 1},
    {"/dev/orb_7710_2", kMainModule, 2}, {"/dev/orb_7710_3", kMainModule, 3},
    {"/dev/orb_7710_4", kMainModule, 4}, {"/dev/orb_7710_5", kMainModule, 5},
    {"/dev/orb_7710_6", kMainModule, 6}, {"/dev/orb_7710_7", kMainModule, 7},
    {"/dev/orb_7710_8", kMainModule, 8}, {"/dev/sinec", kMainModule, -1},
};

// The FPGA module's second node has no operation the programs use.
class IdleDevice : public Device {};

std::unique_ptr<Device> OpenModuleNode(const Board& board, const ModuleNode& node, int flags, int* error) {
  struct stat st;
  if (::stat(board.HostPath(node.path).c_str(), &st) != 0) {
    *error = ENOENT;
    return nullptr;
  }
  if (!IsModuleLoaded(board, node.module)) {
    *error = ENODEV;
    return nullptr;
  }
  std::string path = node.path;
  if (path == "/dev/orb_fpga0") return OpenFpgaDownload(board, error);
  if (path == "/dev/orb_fpga3") return std::make_unique<IdleDevice>();
  if (path == "/dev/sinec") return OpenSinec(board, error);
  return OpenMainModuleDevice(board, node.minor, flags, error);
}

}  // namespace

std::unique_ptr<Device> OpenDevice(const Board& board, const std::string& device_path, int flags,
                                   int* error) {
  *error = 0;
  if (device_path == "/dev/i2c-0") return std::make_unique<I2cBusDevice>(board);
  if (device_path == "/dev/watchdog") return OpenWatchdog(board, error);
  if (IsSerialPortPath(device_path)) return OpenSerialPort(board, device_path, error);
  for (const ModuleNode& node : kModuleNodes) {
    if (device_path == node.path) return OpenModuleNode(board, node, flags, error);
  }
  // The A/D converter nodes are plain files, read in every cycle.
  if (AdcChannel(device_path) >= 0 && (flags & O_ACCMODE) == O_RDONLY) {
    return OpenWatchedFile(board.HostPath(device_path), error);
  }
  return OpenGpioDevice(board, device_path, flags, error);
}

long BoardSyscall(const Board& board, long number, long arg) {
  if (number == kTimeBaseSyscall) return SwitchTimeBase(board, arg);
  errno = ENOSYS;
  return -1;
}

}  // namespace sim
