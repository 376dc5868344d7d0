// Files and devices on the target: the kernel's own calls, paths unchanged.
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/backend.h"
#include "platform/linux/linux_backend.h"

namespace plat {
namespace {

class LinuxIo : public Io {
 public:
  // Paths are returned unchanged, so the path calls in calls.cpp act on the target's real files.
  // HostInterfaceName is not overridden and keeps the base's identity.
  std::string MapPath(const char* path) const override { return path; }
  int Open(const char* path, int flags, mode_t mode) override { return ::open(path, flags, mode); }
  ssize_t Read(int fd, void* buf, size_t n) override { return ::read(fd, buf, n); }
  ssize_t Write(int fd, const void* buf, size_t n) override { return ::write(fd, buf, n); }
  // arg reaches ioctl as an integer; the template overload in io.h converts pointer arguments to
  // this form.
  int Ioctl(int fd, unsigned long request, uintptr_t arg) override {
    return ::ioctl(fd, request, arg);
  }
  int Close(int fd) override { return ::close(fd); }
  DIR* Opendir(const char* path) override { return ::opendir(path); }
  int Kill(pid_t pid, int signal) override { return ::kill(pid, signal); }
  long Syscall(long number, long arg) override { return ::syscall(number, arg); }
  // Only the priority is set in sched_param. pthread_setschedparam returns an error number instead
  // of -1 with errno, as io.h states for this call.
  int SetThreadScheduling(pthread_t thread, int policy, int priority) override {
    sched_param param{};
    param.sched_priority = priority;
    return ::pthread_setschedparam(thread, policy, &param);
  }
};

}  // namespace

std::unique_ptr<Io> MakeLinuxIo() { return std::make_unique<LinuxIo>(); }

// The name "linux" is what Current().name reports. The Backend keeps the default RegisterProgram,
// so Init's call does nothing here.
std::unique_ptr<Backend> MakeLinuxBackend() {
  auto backend = std::make_unique<Backend>();
  backend->name = "linux";
  backend->io = MakeLinuxIo();
  backend->clock = MakeLinuxClock();
  backend->commands = MakeLinuxCommands();
  return backend;
}

}  // namespace plat
