// Short forms of the device clock and the command runner.
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/commands.h"

namespace plat {

// Both look up the backend on every call, so an installed replacement also replaces the clock and
// the command runner.
Clock& DeviceClock() { return *Current().clock; }
Commands& CommandRunner() { return *Current().commands; }

int System(const char* command) { return CommandRunner().Run(command); }

time_t Time() {
  timespec ts;
  DeviceClock().Now(&ts);
  return ts.tv_sec;
}

int GetTimeOfDay(timeval* tv) {
  timespec ts;
  DeviceClock().Now(&ts);
  tv->tv_sec = ts.tv_sec;
  // Nanoseconds are truncated to microseconds (1999 ns gives 1 us). The result is always 0,
  // because Now reports no error.
  tv->tv_usec = ts.tv_nsec / 1000;
  return 0;
}

int SetTimeOfDay(const timeval* tv) {
  timespec ts{};
  ts.tv_sec = tv->tv_sec;
  ts.tv_nsec = tv->tv_usec * 1000;
  return DeviceClock().Set(ts);
}

int AdjTime(const timeval* delta, timeval* olddelta) {
  return DeviceClock().AdjTime(delta, olddelta);
}

// Each short form converts its unit to nanoseconds for SleepFor.
void SleepUs(int64_t us) { DeviceClock().SleepFor(us * 1000); }
void SleepMs(int64_t ms) { DeviceClock().SleepFor(ms * 1000000); }
void SleepS(int64_t s) { DeviceClock().SleepFor(s * 1000000000); }

}  // namespace plat
