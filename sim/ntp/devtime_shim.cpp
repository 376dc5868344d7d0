// libdevtime.so: loaded before the C library into the NTP programs of the
// simulated device (LD_PRELOAD), it makes their wall clock the device clock
// of ORB_ROOT's board. Read instead: CLOCK_REALTIME and CLOCK_REALTIME_COARSE
// of clock_gettime, gettimeofday and time; converted: the kernel's receive
// stamps (SCM_TIMESTAMPNS, SCM_TIMESTAMP) that recvmsg and recvmmsg deliver,
// from the host instant to the device time at that instant. Recvfrom carries
// no stamps and is left alone. Calls that set or slew a clock are not
// touched: the programs run without CAP_SYS_TIME, so the kernel refuses them.
//
// The clock's own code reads the host's time through clock_gettime too; a
// per-thread guard sends those reads (and any from a failing start) to the
// C library unchanged.
#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <time.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "sim/ntp/device_time.h"

namespace {

using ClockGettimeFn = int (*)(clockid_t, timespec*);
using RecvmsgFn = ssize_t (*)(int, msghdr*, int);
using RecvmmsgFn = int (*)(int, mmsghdr*, unsigned int, int, timespec*);

constexpr int64_t kNs = sim::kNsPerSec;

__thread int t_inside __attribute__((tls_model("initial-exec"))) = 0;

class Inside {
 public:
  Inside() { ++t_inside; }
  ~Inside() { --t_inside; }
  Inside(const Inside&) = delete;
  Inside& operator=(const Inside&) = delete;
};

template <typename Fn>
Fn Next(const char* name) {
  return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

ClockGettimeFn RealClockGettime() {
  static ClockGettimeFn fn = Next<ClockGettimeFn>("clock_gettime");
  return fn;
}

int64_t HostRealtime() {
  timespec ts{};
  RealClockGettime()(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * kNs + ts.tv_nsec;
}

// The device clock of the process's root; null without ORB_ROOT.
const sim::DeviceTimeAtHost* Device() {
  static std::once_flag once;
  static std::unique_ptr<sim::DeviceTimeAtHost> device;
  std::call_once(once, [] {
    const char* root = std::getenv("ORB_ROOT");
    if (root != nullptr && root[0] != '\0') device = std::make_unique<sim::DeviceTimeAtHost>(root);
  });
  return device.get();
}

// Device time at a host instant; false when the host's time is to be kept.
bool DeviceAt(int64_t host_ns, int64_t* device_ns) {
  if (t_inside != 0) return false;
  Inside inside;
  const sim::DeviceTimeAtHost* device = Device();
  if (device == nullptr) return false;
  *device_ns = device->At(host_ns);
  return true;
}

void SplitNs(int64_t ns, int64_t* sec, int64_t* sub_ns) {
  *sec = sim::FloorDiv(ns, kNs);
  *sub_ns = ns - *sec * kNs;
}

void ConvertTimespec(timespec* ts) {
  int64_t device = 0;
  if (!DeviceAt(static_cast<int64_t>(ts->tv_sec) * kNs + ts->tv_nsec, &device)) return;
  int64_t sec = 0, ns = 0;
  SplitNs(device, &sec, &ns);
  ts->tv_sec = static_cast<time_t>(sec);
  ts->tv_nsec = static_cast<long>(ns);
}

void ConvertTimeval(timeval* tv) {
  int64_t device = 0;
  if (!DeviceAt(static_cast<int64_t>(tv->tv_sec) * kNs + tv->tv_usec * 1000, &device)) return;
  int64_t sec = 0, ns = 0;
  SplitNs(device, &sec, &ns);
  tv->tv_sec = static_cast<time_t>(sec);
  tv->tv_usec = static_cast<suseconds_t>(ns / 1000);
}

// The 64-bit stamp of the newer socket options ({sec, nsec} or {sec, usec}).
void ConvertWide(unsigned char* data, int64_t sub_unit) {
  int64_t wide[2];
  std::memcpy(wide, data, sizeof wide);
  int64_t device = 0;
  if (!DeviceAt(wide[0] * kNs + wide[1] * sub_unit, &device)) return;
  SplitNs(device, &wide[0], &wide[1]);
  wide[1] /= sub_unit;
  std::memcpy(data, wide, sizeof wide);
}

void ConvertStamps(msghdr* msg) {
  if (msg == nullptr || msg->msg_control == nullptr) return;
  for (cmsghdr* c = CMSG_FIRSTHDR(msg); c != nullptr; c = CMSG_NXTHDR(msg, c)) {
    if (c->cmsg_level != SOL_SOCKET) continue;
    unsigned char* data = CMSG_DATA(c);
    size_t length = c->cmsg_len - CMSG_LEN(0);
    if (c->cmsg_type == SCM_TIMESTAMPNS && length >= sizeof(timespec)) {
      timespec ts;
      std::memcpy(&ts, data, sizeof ts);
      ConvertTimespec(&ts);
      std::memcpy(data, &ts, sizeof ts);
    } else if (c->cmsg_type == SCM_TIMESTAMP && length >= sizeof(timeval)) {
      timeval tv;
      std::memcpy(&tv, data, sizeof tv);
      ConvertTimeval(&tv);
      std::memcpy(data, &tv, sizeof tv);
#if defined(SO_TIMESTAMPNS_NEW) && defined(SO_TIMESTAMP_NEW)
    } else if (SO_TIMESTAMPNS_NEW != SCM_TIMESTAMPNS && c->cmsg_type == SO_TIMESTAMPNS_NEW &&
               length >= 2 * sizeof(int64_t)) {
      ConvertWide(data, 1);
    } else if (SO_TIMESTAMP_NEW != SCM_TIMESTAMP && c->cmsg_type == SO_TIMESTAMP_NEW &&
               length >= 2 * sizeof(int64_t)) {
      ConvertWide(data, 1000);
#endif
    }
  }
}

bool IsRealtime(clockid_t id) { return id == CLOCK_REALTIME || id == CLOCK_REALTIME_COARSE; }

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int clock_gettime(clockid_t id, timespec* ts) noexcept {
  int result = RealClockGettime()(id, ts);
  if (result == 0 && IsRealtime(id)) ConvertTimespec(ts);
  return result;
}

__attribute__((visibility("default"))) int gettimeofday(timeval* tv, void* tz) noexcept {
  (void)tz;  // the kernel's time zone is obsolete; nothing here asks for it
  int64_t device = HostRealtime();
  DeviceAt(device, &device);
  int64_t sec = 0, ns = 0;
  SplitNs(device, &sec, &ns);
  tv->tv_sec = static_cast<time_t>(sec);
  tv->tv_usec = static_cast<suseconds_t>(ns / 1000);
  return 0;
}

__attribute__((visibility("default"))) time_t time(time_t* out) noexcept {
  int64_t device = HostRealtime();
  DeviceAt(device, &device);
  time_t now = static_cast<time_t>(sim::FloorDiv(device, kNs));
  if (out != nullptr) *out = now;
  return now;
}

__attribute__((visibility("default"))) ssize_t recvmsg(int fd, msghdr* msg, int flags) {
  static RecvmsgFn real = Next<RecvmsgFn>("recvmsg");
  ssize_t result = real(fd, msg, flags);
  if (result >= 0) ConvertStamps(msg);
  return result;
}

__attribute__((visibility("default"))) int recvmmsg(int fd, mmsghdr* vec, unsigned int count,
                                                    int flags, timespec* timeout) {
  static RecvmmsgFn real = Next<RecvmmsgFn>("recvmmsg");
  int result = real(fd, vec, count, flags, timeout);
  for (int i = 0; i < result; ++i) ConvertStamps(&vec[i].msg_hdr);
  return result;
}

}  // extern "C"
