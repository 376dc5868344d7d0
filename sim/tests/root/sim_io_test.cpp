// Path mapping, descriptor routing and process calls of the simulated board.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>

#include "platform/backend.h"
#include "platform/io.h"
#include "sim/root/proc_view.h"
#include "sim/root/sim_io.h"
#include "sim/testing/sim_root.h"

namespace sim {
namespace {

class SimIoTest : public SimRootTest {};

// Only the listed host nodes and entries under /dev/pts/ keep their host path. Names are matched
// exactly, so /dev/nullx and /dev/pts itself map into the root like the remaining cases.
TEST_F(SimIoTest, DevicePathsMapIntoTheRootExceptSharedNodes) {
  struct Case {
    const char* device_path;
    bool shared;
  } const kCases[] = {
      {"/etc/orb7710.conf", false}, {"/dev/null", true},    {"/dev/zero", true},
      {"/dev/random", true},        {"/dev/urandom", true}, {"/dev/tty", true},
      {"/dev/ptmx", true},          {"/dev/pts/3", true},   {"/dev/ttyAMA0", false},
      {"/dev/nullx", false},        {"/dev/pts", false},    {"/dev/i2c-0", false},
  };
  for (const Case& c : kCases) {
    std::string expected = c.shared ? c.device_path : Root() + c.device_path;
    EXPECT_EQ(plat::MapPath(c.device_path), expected) << c.device_path;
  }
}

// A device that records what reaches it.
class ProbeDevice : public Device {
 public:
  explicit ProbeDevice(std::string* log) : log_(log) {}
  // Every call is appended to the log and given a fixed result: reads fill the buffer with 'r' and
  // report all n bytes, and Ioctl returns 7.
  ssize_t Read(void* buf, size_t n) override {
    *log_ += "read;";
    std::memset(buf, 'r', n);
    return static_cast<ssize_t>(n);
  }
  ssize_t Write(const void*, size_t n) override {
    *log_ += "write" + std::to_string(n) + ";";
    return static_cast<ssize_t>(n);
  }
  int Ioctl(unsigned long request, uintptr_t arg) override {
    *log_ += "ioctl" + std::to_string(request) + "," + std::to_string(arg) + ";";
    return 7;
  }
  // The destructor logs gone; so a test sees when the device is destroyed.
  ~ProbeDevice() override { *log_ += "gone;"; }

 private:
  // The log is not owned, so the string must outlive the device.
  std::string* log_;
};

// Calls on the adopted descriptor reach the device in order, and 0x1234 shows up as 4660 in the
// log. Closing the descriptor destroys the device, after which DeviceOf finds nothing for that
// number.
TEST_F(SimIoTest, DeviceDescriptorsRouteToTheirDevice) {
  std::string log;
  int fd = AdoptDevice(std::make_unique<ProbeDevice>(&log));
  ASSERT_GE(fd, 0);
  int plain = plat::Open("/tmp/plain", O_RDWR | O_CREAT, 0644);
  ASSERT_GE(plain, 0);
  EXPECT_NE(plain, fd);

  // buf keeps its last two zero bytes, so only the two 'r's that were read form the string.
  char buf[4] = {};
  EXPECT_EQ(plat::Write(fd, "abc", 3), 3);
  EXPECT_EQ(plat::Read(fd, buf, 2), 2);
  EXPECT_EQ(plat::Ioctl(fd, 0x1234, uintptr_t{5}), 7);
  EXPECT_EQ(std::string(buf), "rr");
  // The plain file next to it gets the host's calls.
  EXPECT_EQ(plat::Write(plain, "xyz", 3), 3);
  EXPECT_EQ(plat::Close(plain), 0);
  EXPECT_EQ(ReadFile("/tmp/plain"), "xyz");

  EXPECT_EQ(plat::Close(fd), 0);
  EXPECT_EQ(log, "write3;read;ioctl4660,5;gone;");
  EXPECT_EQ(DeviceOf(fd), nullptr);
}

// Device descriptors are kept for the next device when closed; a closed one
// stays closed for the program all the same.
TEST_F(SimIoTest, ClosedDeviceDescriptorsAreClosedForTheProgram) {
  // After the close, each call on the number fails with EBADF and reaches no device, so the log
  // holds only the gone; from the close.
  std::string log;
  int first = AdoptDevice(std::make_unique<ProbeDevice>(&log));
  ASSERT_GE(first, 0);
  ASSERT_EQ(plat::Close(first), 0);
  char buf[1];
  errno = 0;
  EXPECT_EQ(plat::Read(first, buf, 1), -1);
  EXPECT_EQ(errno, EBADF);
  errno = 0;
  EXPECT_EQ(plat::Write(first, "x", 1), -1);
  EXPECT_EQ(errno, EBADF);
  errno = 0;
  EXPECT_EQ(plat::Ioctl(first, 1, uintptr_t{0}), -1);
  EXPECT_EQ(errno, EBADF);
  errno = 0;
  EXPECT_EQ(plat::Close(first), -1);
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(log, "gone;");

  // A plain file never gets the number of a kept descriptor, and the next
  // device routes to itself.
  int plain = plat::Open("/tmp/plain", O_RDWR | O_CREAT, 0644);
  ASSERT_GE(plain, 0);
  EXPECT_NE(plain, first);
  std::string second_log;
  int second = AdoptDevice(std::make_unique<ProbeDevice>(&second_log));
  ASSERT_GE(second, 0);
  EXPECT_NE(second, plain);
  EXPECT_EQ(plat::Write(second, "ab", 2), 2);
  EXPECT_EQ(second_log, "write2;");
  EXPECT_EQ(plat::Write(plain, "xyz", 3), 3);
  EXPECT_EQ(ReadFile("/tmp/plain"), "xyz");
  EXPECT_EQ(plat::Close(second), 0);
  EXPECT_EQ(plat::Close(plain), 0);
}

TEST_F(SimIoTest, EmulatedNodesOpenAsDevicesAndReportTheirErrors) {
  // The bus node is emulated, so the open yields a descriptor with a device behind it.
  int bus = plat::Open("/dev/i2c-0", O_RDWR);
  ASSERT_GE(bus, 0);
  EXPECT_NE(DeviceOf(bus), nullptr);
  plat::Close(bus);

  // The main module is not loaded: its node is missing, the open fails.
  errno = 0;
  EXPECT_EQ(plat::Open("/dev/orb_7710_6", O_RDONLY), -1);
  EXPECT_NE(errno, 0);
}

// A child process that waits until told to end.
struct Child {
  pid_t pid = -1;
  int go_fd = -1;
  // Start leaves the child blocked on reading the pipe. Finish writes the byte that lets it exit,
  // reaps it and clears pid, and does nothing when pid is not positive.
  void Start() {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(fds[1]);
      char byte;
      ssize_t n = ::read(fds[0], &byte, 1);
      ::_exit(n == 1 ? 0 : 1);
    }
    ::close(fds[0]);
    go_fd = fds[1];
  }
  void Finish() {
    if (pid <= 0) return;
    ssize_t n = ::write(go_fd, "x", 1);
    (void)n;
    ::close(go_fd);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
  }
};

// Signal 0 only checks the target. A registered pid passes, an unregistered one fails with ESRCH,
// and so does this test process, which is not registered either.
TEST_F(SimIoTest, KillReachesOnlyRegisteredProcesses) {
  Child registered, stranger;
  registered.Start();
  stranger.Start();
  ProcView view(board());
  ASSERT_EQ(view.Register(registered.pid, {"/orbapp/bin/probe"}), 0);

  EXPECT_EQ(plat::Kill(registered.pid, 0), 0);
  errno = 0;
  EXPECT_EQ(plat::Kill(stranger.pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
  EXPECT_EQ(plat::Kill(::getpid(), 0), -1);

  registered.Finish();
  stranger.Finish();
  // Ended: no longer a process of the device.
  EXPECT_EQ(plat::Kill(registered.pid, 0), -1);
}

// The platform's /proc listing holds the registered pid and the uptime file but not this test
// process. The cmdline file holds the NUL-terminated encoding, 17 + 3 = 20 bytes.
TEST_F(SimIoTest, ProcListingShowsTheDeviceProcessesOnly) {
  Child child;
  child.Start();
  ProcView view(board());
  ASSERT_EQ(view.Register(child.pid, {"/orbapp/bin/ntpd", "-n"}), 0);

  std::set<std::string> names;
  DIR* dir = plat::Opendir("/proc");
  ASSERT_NE(dir, nullptr);
  while (dirent* entry = ::readdir(dir)) names.insert(entry->d_name);
  ::closedir(dir);
  EXPECT_EQ(names.count(std::to_string(child.pid)), 1u);
  EXPECT_EQ(names.count(std::to_string(::getpid())), 0u);
  EXPECT_EQ(names.count("uptime"), 1u);

  DIR* own = plat::Opendir(("/proc/" + std::to_string(child.pid)).c_str());
  ASSERT_NE(own, nullptr);
  ::closedir(own);
  std::string cmdline = ReadFile("/proc/" + std::to_string(child.pid) + "/cmdline");
  EXPECT_EQ(cmdline, std::string("/orbapp/bin/ntpd\0-n\0", 20));

  child.Finish();
  // The process has ended: the next look at the list drops it.
  EXPECT_EQ(plat::Opendir(("/proc/" + std::to_string(child.pid)).c_str()), nullptr);
}

// An unknown syscall number fails with ENOSYS.
TEST_F(SimIoTest, UnknownSyscallsFail) {
  errno = 0;
  EXPECT_EQ(plat::Syscall(12345, 0), -1);
  EXPECT_EQ(errno, ENOSYS);
}

}  // namespace
}  // namespace sim
