// Waiting for a datagram with a time-out counted on the device's monotonic
// clock, so that a simulated world that runs faster than the host ends the
// wait after the same span of device time.
#pragma once

#include <atomic>
#include <cstdint>

namespace ntpq {

// Device monotonic time in nanoseconds.
int64_t MonotonicNs();

// Waits until fd is readable or span_ns of device time have passed since
// since_ns (a MonotonicNs reading). 1 readable, 0 timed out, -1 error
// (errno set).
int WaitReadable(int fd, int64_t since_ns, int64_t span_ns);

// While a guard lives, every slice of a wait on the calling thread clears
// the counter: a thread supervised through such a liveness counter is not
// taken for dead while it waits out the daemon's time-outs (two waits of
// 5 s per request and one request per association). Guards do not nest.
class KeepAliveWhileWaiting {
 public:
  explicit KeepAliveWhileWaiting(std::atomic<int>* counter);
  ~KeepAliveWhileWaiting();
  KeepAliveWhileWaiting(const KeepAliveWhileWaiting&) = delete;
  KeepAliveWhileWaiting& operator=(const KeepAliveWhileWaiting&) = delete;
};

}  // namespace ntpq
