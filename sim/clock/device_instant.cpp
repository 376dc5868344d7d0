#include "sim/clock/device_instant.h"

namespace sim {

int64_t TrueWhenDeviceReaches(const ClockParams& params, int64_t device_ns, int64_t after, int64_t until) {
  // Bracket: the clock reads less than device_ns at lo, at least at hi.
  int64_t lo = after;
  int64_t hi = until;
  if (hi - lo <= 1) return hi;
  const int64_t at_lo = DeviceTimeAt(params, lo);
  const int64_t at_hi = DeviceTimeAt(params, hi);
  // The clock runs almost linearly: interpolation lands within a few ns of
  // the crossing; from there steps of growing width bracket it from the
  // other side, and halving finds the nanosecond.
  const double share = at_hi > at_lo ? static_cast<double>(device_ns - at_lo) / static_cast<double>(at_hi - at_lo)
                                     : 0.5;
  int64_t probe = lo + static_cast<int64_t>(share * static_cast<double>(hi - lo));
  if (probe <= lo) probe = lo + 1;
  if (probe >= hi) probe = hi - 1;
  const bool landed_low = DeviceTimeAt(params, probe) < device_ns;
  (landed_low ? lo : hi) = probe;
  for (int64_t step = 2; hi - lo > step; step *= 2) {
    probe = landed_low ? lo + step : hi - step;
    if ((DeviceTimeAt(params, probe) < device_ns) != landed_low) {
      (landed_low ? hi : lo) = probe;
      break;
    }
    (landed_low ? lo : hi) = probe;
  }
  while (hi - lo > 1) {
    const int64_t mid = lo + (hi - lo) / 2;
    (DeviceTimeAt(params, mid) < device_ns ? lo : hi) = mid;
  }
  return hi;
}

}  // namespace sim
