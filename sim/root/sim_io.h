// File and device access of the simulated board: device paths map into the
// root, emulated devices stand behind real descriptors (of /dev/null, so
// that the numbers are unique in the process), "/proc" is the device's own
// process list. The MII ioctls on any descriptor reach the board's PHYs;
// "/proc/net/" and the interface names look at the host (sim/host_network.h).
#pragma once

#include <memory>
#include <string>

#include "platform/io.h"
#include "sim/board/board.h"
#include "sim/board/device.h"

namespace sim {

class SimIo : public plat::Io {
 public:
  explicit SimIo(const Board& board) : board_(board) {}

  std::string MapPath(const char* path) const override;
  int Open(const char* path, int flags, mode_t mode) override;
  ssize_t Read(int fd, void* buf, size_t n) override;
  ssize_t Write(int fd, const void* buf, size_t n) override;
  int Ioctl(int fd, unsigned long request, uintptr_t arg) override;
  int Close(int fd) override;
  DIR* Opendir(const char* path) override;
  int Kill(pid_t pid, int signal) override;
  long Syscall(long number, long arg) override;
  std::string HostInterfaceName(const char* name) const override;
  // Accepted without touching the host's scheduling (a runaway real-time
  // thread would freeze the host).
  int SetThreadScheduling(pthread_t, int, int) override { return 0; }

 private:
  const Board& board_;
};

// The descriptor table of emulated devices, shared by every SimIo of the
// process. Adopt reserves a descriptor for a device; -1 with errno if none.
int AdoptDevice(std::unique_ptr<Device> device);
// The device behind a descriptor, or nullptr for a plain descriptor.
std::shared_ptr<Device> DeviceOf(int fd);

}  // namespace sim
