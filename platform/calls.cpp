// The file and device calls of the programs, forwarded to the backend.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/backend.h"
#include "platform/io.h"

namespace plat {
namespace {
// Each call asks Current() again, so a backend replaced with Install takes effect on the next
// call. The first call selects a backend if none is installed, and Current aborts when none can be
// found.
Io& io() { return *Current().io; }
}  // namespace

// Descriptor calls pass their arguments to the backend's Io unchanged; any path mapping for Open
// happens inside Io.
int Open(const char* path, int flags, mode_t mode) { return io().Open(path, flags, mode); }
ssize_t Read(int fd, void* buf, size_t n) { return io().Read(fd, buf, n); }
ssize_t Write(int fd, const void* buf, size_t n) { return io().Write(fd, buf, n); }
int Ioctl(int fd, unsigned long request, uintptr_t arg) { return io().Ioctl(fd, request, arg); }
int Close(int fd) { return io().Close(fd); }
DIR* Opendir(const char* path) { return io().Opendir(path); }
int Kill(pid_t pid, int signal) { return io().Kill(pid, signal); }
long Syscall(long number, long arg) { return io().Syscall(number, arg); }
std::string HostInterfaceName(const char* name) { return io().HostInterfaceName(name); }
int SetThreadScheduling(pthread_t thread, int policy, int priority) {
  return io().SetThreadScheduling(thread, policy, priority);
}

std::string MapPath(const char* path) { return io().MapPath(path); }
// Path calls map the device path with the backend and then call the host's own libc function on
// the result. Rename maps both paths separately.
FILE* Fopen(const char* path, const char* mode) { return ::fopen(MapPath(path).c_str(), mode); }
int Stat(const char* path, struct stat* st) { return ::stat(MapPath(path).c_str(), st); }
int Access(const char* path, int mode) { return ::access(MapPath(path).c_str(), mode); }
int Unlink(const char* path) { return ::unlink(MapPath(path).c_str()); }
int Rename(const char* from, const char* to) {
  return ::rename(MapPath(from).c_str(), MapPath(to).c_str());
}
int Mkdir(const char* path, mode_t mode) { return ::mkdir(MapPath(path).c_str(), mode); }
int Chdir(const char* path) { return ::chdir(MapPath(path).c_str()); }

}  // namespace plat
