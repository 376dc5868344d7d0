// Waits on the device clock.
#include "daemon/core/high_prec_sleep.h"

#include "platform/clock.h"

void HighPrecSleep(int32_t seconds, int32_t microseconds) {
  // Example: 0 s and 2 500 000 µs become 2 s and 500 000 µs; exactly 1 000 000 stays.
  while (microseconds > 1000000) {
    microseconds -= 1000000;
    ++seconds;
  }
  const int64_t span = static_cast<int64_t>(seconds) * 1000000 + microseconds;
  if (span > 0) plat::SleepUs(span);
}
