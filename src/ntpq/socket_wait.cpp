#include "src/ntpq/socket_wait.h"

#include <poll.h>

#include <cerrno>

#include "platform/clock.h"

namespace ntpq {
namespace {

// The socket is watched in host slices this long; the time-out itself is
// read from the device clock after each.
constexpr int kSliceMs = 20;

thread_local std::atomic<int>* tKeepAlive = nullptr;

}  // namespace

KeepAliveWhileWaiting::KeepAliveWhileWaiting(std::atomic<int>* counter) { tKeepAlive = counter; }

KeepAliveWhileWaiting::~KeepAliveWhileWaiting() { tKeepAlive = nullptr; }

int64_t MonotonicNs() {
  timespec ts{};
  plat::DeviceClock().Monotonic(&ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int WaitReadable(int fd, int64_t since_ns, int64_t span_ns) {
  for (;;) {
    if (tKeepAlive != nullptr) tKeepAlive->store(0, std::memory_order_relaxed);
    if (MonotonicNs() - since_ns >= span_ns) return 0;
    pollfd watch{fd, POLLIN, 0};
    int ready = ::poll(&watch, 1, kSliceMs);
    if (ready > 0) return 1;
    if (ready < 0 && errno != EINTR) return -1;
  }
}

}  // namespace ntpq
