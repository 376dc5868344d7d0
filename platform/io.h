// File and device access of the device.
//
// Code names files and devices by their device paths ("/etc/orb7710.conf",
// "/dev/i2c-0", "/sys/class/gpio/gpio58/value"). The backend maps a device
// path to the place where it lives on this machine at the moment of the
// system call, and it decides what a device node is: the kernel's node on
// the target, an emulated device of the simulated board otherwise.
#pragma once

#include <dirent.h>
#include <pthread.h>
#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace plat {

class Io {
 public:
  virtual ~Io() = default;

  // Host path of a device path (identity on the target).
  virtual std::string MapPath(const char* path) const = 0;

  virtual int Open(const char* path, int flags, mode_t mode) = 0;
  virtual ssize_t Read(int fd, void* buf, size_t n) = 0;
  virtual ssize_t Write(int fd, const void* buf, size_t n) = 0;
  // arg is the ioctl's third argument, a pointer or an integer value.
  virtual int Ioctl(int fd, unsigned long request, uintptr_t arg) = 0;
  virtual int Close(int fd) = 0;

  // The device's view of a directory ("/proc" lists the device's processes).
  virtual DIR* Opendir(const char* path) = 0;
  // Signals a process of the device; ESRCH for any other process.
  virtual int Kill(pid_t pid, int signal) = 0;
  // Board-specific system calls (the kernel time-base switch).
  virtual long Syscall(long number, long arg) = 0;
  // Name on this machine of one of the device's network interfaces ("eth0"),
  // for the calls that look at real interfaces (addresses, routes). The same
  // name on the target.
  virtual std::string HostInterfaceName(const char* name) const {
    return name != nullptr ? name : "";
  }
  // Sets the scheduling policy and priority of a thread
  // (pthread_setschedparam on the target); 0 or an error number. The
  // simulated board accepts it and leaves the host's scheduling alone.
  virtual int SetThreadScheduling(pthread_t thread, int policy, int priority) = 0;
};

// The calls of the programs. Each forwards to the current backend.
int Open(const char* path, int flags, mode_t mode = 0);
ssize_t Read(int fd, void* buf, size_t n);
ssize_t Write(int fd, const void* buf, size_t n);
int Ioctl(int fd, unsigned long request, uintptr_t arg);
template <typename T>
int Ioctl(int fd, unsigned long request, T* arg) {
  return Ioctl(fd, request, reinterpret_cast<uintptr_t>(arg));
}
int Close(int fd);
DIR* Opendir(const char* path);
int Kill(pid_t pid, int signal);
long Syscall(long number, long arg);
std::string HostInterfaceName(const char* name);
int SetThreadScheduling(pthread_t thread, int policy, int priority);

// Path operations on mapped paths.
std::string MapPath(const char* path);
FILE* Fopen(const char* path, const char* mode);
int Stat(const char* path, struct stat* st);
int Access(const char* path, int mode);
int Unlink(const char* path);
int Rename(const char* from, const char* to);
int Mkdir(const char* path, mode_t mode);
int Chdir(const char* path);

}  // namespace plat
