// The device clock: every reading of "now", every setting, stepping and
// slewing of the system time and every wait of the programs goes through it.
#pragma once

#include <sys/time.h>
#include <time.h>

#include <cstdint>

namespace plat {

class Clock {
 public:
  virtual ~Clock() = default;

  // System time of the device (UTC).
  virtual void Now(timespec* ts) = 0;
  // Sets the system time (settimeofday); 0 or -1 with errno.
  virtual int Set(const timespec& ts) = 0;
  // Moves the system time by whole nanoseconds at once.
  virtual int Step(int64_t delta_ns) = 0;
  // Slews the system time as adjtime(2) does.
  virtual int AdjTime(const timeval* delta, timeval* olddelta) = 0;
  // A clock that never jumps, for intervals.
  virtual void Monotonic(timespec* ts) = 0;

  // Waits for a span of device time.
  virtual void SleepFor(int64_t ns) = 0;
  // Waits until the device time next reaches the given position (0..999999999 ns)
  // within its second.
  virtual void SleepUntilInSecond(int64_t position_ns) = 0;
};

Clock& DeviceClock();

// Short forms used throughout the programs.
time_t Time();
int GetTimeOfDay(timeval* tv);
int SetTimeOfDay(const timeval* tv);
int AdjTime(const timeval* delta, timeval* olddelta);
void SleepUs(int64_t us);
void SleepMs(int64_t ms);
void SleepS(int64_t s);

}  // namespace plat
