// The waits of a program and nothing else: one thread per period given, each
// sleeping to its next wake-up and waking again, for a number of seconds.
// bench/idle.sh runs it with the periods it measured of the daemon's threads,
// to show what their sleeping and waking alone costs on the machine.
//
//   wait_pattern SECONDS PERIOD_US...
//
// A host tool of the benchmark, not a program of the device: it waits with
// the host's clock.
#include <time.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

constexpr int64_t kNsPerSec = 1000000000;

int64_t Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * kNsPerSec + ts.tv_nsec;
}

void SleepUntil(int64_t ns) {
  timespec until;
  until.tv_sec = static_cast<time_t>(ns / kNsPerSec);
  until.tv_nsec = static_cast<long>(ns % kNsPerSec);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

void Wake(int64_t period_ns, int64_t end_ns) {
  for (int64_t next = Now() + period_ns; next < end_ns; next += period_ns) SleepUntil(next);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: wait_pattern SECONDS PERIOD_US...\n");
    return 2;
  }
  const int64_t end = Now() + std::atoll(argv[1]) * kNsPerSec;
  std::vector<int64_t> periods;
  for (int i = 2; i < argc; ++i) {
    int64_t us = std::atoll(argv[i]);
    if (us <= 0) {
      std::fprintf(stderr, "wait_pattern: bad period '%s'\n", argv[i]);
      return 2;
    }
    periods.push_back(us * 1000);
  }
  std::vector<std::thread> threads;
  for (size_t i = 1; i < periods.size(); ++i) threads.emplace_back(Wake, periods[i], end);
  Wake(periods[0], end);
  for (std::thread& thread : threads) thread.join();
  return 0;
}
