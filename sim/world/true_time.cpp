// True time and waits of true time (declared in sim/clock/clock_state.h).
#include <time.h>

#include <algorithm>
#include <cerrno>

#include "sim/clock/clock_state.h"
#include "sim/world/virtual_time.h"
#include "sim/world/world_binding.h"

namespace sim {
namespace {

// A wait looks at the world again at least this often (host time), besides
// being woken by every change of the world.
constexpr int64_t kLongestHostWait = kNsPerSec;

void HostSleep(int64_t ns) {
  timespec until;
  clock_gettime(CLOCK_MONOTONIC, &until);
  int64_t end = static_cast<int64_t>(until.tv_sec) * kNsPerSec + until.tv_nsec + ns;
  until.tv_sec = static_cast<time_t>(end / kNsPerSec);
  until.tv_nsec = static_cast<long>(end % kNsPerSec);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

}  // namespace

int64_t TrueNow() {
  int64_t now = 0;
  if (VirtualNow(&now)) return now;
  WorldState* world = BoundWorld();
  if (world == nullptr) return HostNow();
  WorldParams params = world->Load();
  return TrueAtHost(params, HostNow());
}

void SleepTrue(int64_t true_ns) {
  if (true_ns <= 0) return;
  if (VirtualSleep(true_ns)) return;
  WorldState* world = BoundWorld();
  if (world == nullptr) {
    HostSleep(true_ns);
    return;
  }
  // Against the world's state: a change of its speed wakes the wait, which
  // then waits what is left at the new speed.
  uint32_t change = 0;
  WorldParams params = world->Load(&change);
  const int64_t end = TrueAtHost(params, HostNow()) + true_ns;
  for (;;) {
    int64_t left = end - TrueAtHost(params, HostNow());
    if (left <= 0) return;
    world->WaitForChange(change, std::min(HostSpanOf(params, left), kLongestHostWait));
    params = world->Load(&change);
  }
}

}  // namespace sim
