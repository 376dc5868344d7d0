// The device clock in tests that step a thread's machine on the simulated
// board and walk it through chosen instants of device time.
#pragma once

#include <time.h>

#include <cstdint>
#include <functional>

#include "platform/clock.h"

namespace simtest {

constexpr int64_t kNsPerSecond = 1000000000;

// Sets the device clock to `seconds` + `ns`; false when it refuses.
inline bool SetDeviceTime(int64_t seconds, int64_t ns = 0) {
  timespec ts{static_cast<time_t>(seconds), static_cast<long>(ns)};
  return plat::DeviceClock().Set(ts) == 0;
}

inline int64_t DeviceNs() {
  timespec ts{};
  plat::DeviceClock().Now(&ts);
  return static_cast<int64_t>(ts.tv_sec) * kNsPerSecond + ts.tv_nsec;
}

inline int64_t MonoNs() {
  timespec ts{};
  plat::DeviceClock().Monotonic(&ts);
  return static_cast<int64_t>(ts.tv_sec) * kNsPerSecond + ts.tv_nsec;
}

// Runs `step` until `done` holds (true) or `limit_ns` of the device's
// monotonic time have passed (false).
inline bool StepUntil(const std::function<bool()>& done, int64_t limit_ns, const std::function<void()>& step) {
  const int64_t end = MonoNs() + limit_ns;
  while (!done()) {
    if (MonoNs() >= end) return false;
    step();
  }
  return true;
}

}  // namespace simtest
