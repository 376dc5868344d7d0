// Emulated devices of the simulated board. Each device node that is more than
// a plain file is a small object with the operations its driver offers.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>

#include "sim/board/board.h"

namespace sim {

class Device {
 public:
  virtual ~Device() = default;
  virtual ssize_t Read(void* buf, size_t n) {
    (void)buf;
    (void)n;
    errno = EINVAL;
    return -1;
  }
  virtual ssize_t Write(const void* buf, size_t n) {
    (void)buf;
    (void)n;
    errno = EINVAL;
    return -1;
  }
  virtual int Ioctl(unsigned long request, uintptr_t arg) {
    (void)request;
    (void)arg;
    errno = ENOTTY;
    return -1;
  }
};

// The emulated device behind a device path. Returns nullptr with *error 0 when
// the path is an ordinary file of the root, nullptr with *error set (ENOENT,
// ENODEV, ...) when it names an emulated device that cannot be opened now.
std::unique_ptr<Device> OpenDevice(const Board& board, const std::string& device_path,
                                   int flags, int* error);

// The board's system calls (the time-base switch, 379); -1/ENOSYS for others.
long BoardSyscall(const Board& board, long number, long arg);

}  // namespace sim
