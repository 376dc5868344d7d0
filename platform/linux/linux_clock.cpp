// The system clock of the target.
#include <sys/time.h>
#include <time.h>

#include <cerrno>

#include "platform/linux/linux_backend.h"

namespace plat {
namespace {

constexpr int64_t kNsPerSec = 1000000000;

class LinuxClock : public Clock {
 public:
  void Now(timespec* ts) override { clock_gettime(CLOCK_REALTIME, ts); }
  int Set(const timespec& ts) override { return clock_settime(CLOCK_REALTIME, &ts); }
  int Step(int64_t delta_ns) override {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    // The step is done on one int64 nanosecond count. Division truncates toward zero, so a
    // negative total leaves a negative remainder that is folded back: t = -1 gives 0 s and -1 ns,
    // corrected to -1 s and 999999999 ns.
    int64_t t = static_cast<int64_t>(now.tv_sec) * kNsPerSec + now.tv_nsec + delta_ns;
    timespec next{};
    next.tv_sec = static_cast<time_t>(t / kNsPerSec);
    next.tv_nsec = static_cast<long>(t % kNsPerSec);
    if (next.tv_nsec < 0) {
      next.tv_nsec += kNsPerSec;
      next.tv_sec -= 1;
    }
    return clock_settime(CLOCK_REALTIME, &next);
  }
  int AdjTime(const timeval* delta, timeval* olddelta) override {
    return ::adjtime(delta, olddelta);
  }
  void Monotonic(timespec* ts) override { clock_gettime(CLOCK_MONOTONIC, ts); }
  void SleepFor(int64_t ns) override {
    if (ns <= 0) return;
    timespec req{};
    req.tv_sec = static_cast<time_t>(ns / kNsPerSec);
    req.tv_nsec = static_cast<long>(ns % kNsPerSec);
    // clock_nanosleep returns its error number instead of setting errno. On EINTR it stores the
    // remaining time in req, so the loop sleeps only what is left; any other error ends the wait.
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &req, &req) == EINTR) {
    }
  }
  void SleepUntilInSecond(int64_t position_ns) override {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    // Position 200000000 at a current 700000000 ns gives -500000000, plus one second, so
    // 500000000. Being exactly at the position waits a full second. The wait is measured on the
    // monotonic clock.
    int64_t wait = position_ns - now.tv_nsec;
    if (wait <= 0) wait += kNsPerSec;
    SleepFor(wait);
  }
};

}  // namespace

std::unique_ptr<Clock> MakeLinuxClock() { return std::make_unique<LinuxClock>(); }

}  // namespace plat
