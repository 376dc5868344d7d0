// Descriptor routing between emulated devices and host files.
#include "sim/root/sim_io.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "sim/root/boot_record.h"
#include "sim/board/host_network.h"
#include "sim/board/phy.h"
#include "sim/root/proc_view.h"

namespace sim {
namespace {

// A device's descriptor is one of /dev/null, so that its number is unique in
// the process. A closed device gives its descriptor back to `spare` for the
// next device instead of to the kernel: the programs open and close their
// devices in every cycle, and each open of /dev/null is a system call.
constexpr size_t kMaxSpare = 16;

struct DeviceTable {
  std::mutex mutex;
  std::map<int, std::shared_ptr<Device>> devices;
  std::vector<int> spare;  // descriptors of /dev/null without a device
};

DeviceTable& Table() {
  static DeviceTable* table = new DeviceTable();  // used until the process ends
  return *table;
}

// "/proc" or "/proc/<pid>" (with or without a trailing slash).
bool IsProcessListPath(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  if (trimmed == "/proc") return true;
  if (trimmed.compare(0, 6, "/proc/") != 0 || trimmed.size() == 6) return false;
  for (size_t i = 6; i < trimmed.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(trimmed[i]))) return false;
  }
  return true;
}

}  // namespace

int AdoptDevice(std::unique_ptr<Device> device) {
  DeviceTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  int fd;
  if (!table.spare.empty()) {
    fd = table.spare.back();
    table.spare.pop_back();
  } else {
    fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (fd < 0) return -1;
  }
  table.devices[fd] = std::shared_ptr<Device>(std::move(device));
  return fd;
}

std::shared_ptr<Device> DeviceOf(int fd) {
  DeviceTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto found = table.devices.find(fd);
  return found == table.devices.end() ? nullptr : found->second;
}

namespace {

// The device behind a descriptor; false (errno EBADF) for a spare one, which
// the program has closed.
bool Route(int fd, std::shared_ptr<Device>* device) {
  DeviceTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto found = table.devices.find(fd);
  if (found != table.devices.end()) {
    *device = found->second;
    return true;
  }
  if (std::find(table.spare.begin(), table.spare.end(), fd) != table.spare.end()) {
    errno = EBADF;
    return false;
  }
  return true;
}

}  // namespace

std::string SimIo::MapPath(const char* path) const {
  std::string device_path = path != nullptr ? path : "";
  // The kernel makes this file at every read; here at every look-up.
  if (device_path == "/proc/uptime") WriteUptime(board_);
  if (IsHostNetworkPath(device_path)) return device_path;  // read-only host view
  return board_.HostPath(device_path);
}

int SimIo::Open(const char* path, int flags, mode_t mode) {
  int error = 0;
  std::unique_ptr<Device> device = OpenDevice(board_, path, flags, &error);
  if (device) return AdoptDevice(std::move(device));
  if (error != 0) {
    errno = error;
    return -1;
  }
  if (path != nullptr && IsHostNetworkPath(path) && (flags & O_ACCMODE) != O_RDONLY) {
    errno = EROFS;  // the host's network state is only looked at
    return -1;
  }
  return ::open(MapPath(path).c_str(), flags, mode);
}

ssize_t SimIo::Read(int fd, void* buf, size_t n) {
  std::shared_ptr<Device> device;
  if (!Route(fd, &device)) return -1;
  return device ? device->Read(buf, n) : ::read(fd, buf, n);
}

ssize_t SimIo::Write(int fd, const void* buf, size_t n) {
  std::shared_ptr<Device> device;
  if (!Route(fd, &device)) return -1;
  return device ? device->Write(buf, n) : ::write(fd, buf, n);
}

int SimIo::Ioctl(int fd, unsigned long request, uintptr_t arg) {
  std::shared_ptr<Device> device;
  if (!Route(fd, &device)) return -1;
  if (device) return device->Ioctl(request, arg);
  if (IsPhyRequest(request)) return PhyIoctl(board_, request, arg);  // the board's PHYs
  return ::ioctl(fd, request, arg);
}

int SimIo::Close(int fd) {
  // The device goes when its last operation in another thread has ended
  // (after the table's lock is released).
  std::shared_ptr<Device> device;
  DeviceTable& table = Table();
  std::unique_lock<std::mutex> lock(table.mutex);
  auto found = table.devices.find(fd);
  if (found == table.devices.end()) {
    if (std::find(table.spare.begin(), table.spare.end(), fd) != table.spare.end()) {
      errno = EBADF;  // closed before
      return -1;
    }
    lock.unlock();
    return ::close(fd);
  }
  device = std::move(found->second);
  table.devices.erase(found);
  if (table.spare.size() < kMaxSpare) {
    table.spare.push_back(fd);
    return 0;
  }
  return ::close(fd);
}

DIR* SimIo::Opendir(const char* path) {
  std::string device_path = path != nullptr ? path : "";
  if (IsProcessListPath(device_path)) {
    ProcView(board_).Prune();
    WriteUptime(board_);
  }
  return ::opendir(MapPath(device_path.c_str()).c_str());
}

int SimIo::Kill(pid_t pid, int signal) {
  // Only processes of this device: never a process of the host.
  if (!ProcView(board_).IsLive(pid)) {
    errno = ESRCH;
    return -1;
  }
  return ::kill(pid, signal);
}

long SimIo::Syscall(long number, long arg) { return BoardSyscall(board_, number, arg); }

std::string SimIo::HostInterfaceName(const char* name) const {
  return HostInterfaceOf(name != nullptr ? name : "");
}

}  // namespace sim
