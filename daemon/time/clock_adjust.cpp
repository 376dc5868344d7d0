/*
 * Slews the clock one second at a time: moves up to maxPerSecond ns, never more than one second,
 * from the remaining correction to the accumulated one and returns the matching adjust interval.
 */
#include "daemon/time/clock_adjust.h"

#include <algorithm>

#include "src/orblog/orb_log.h"

uint32_t CalcAdjustInterval(tstTimeS_NS* remaining, tstTimeS_NS* accumulated, uint32_t maxPerSecond) {
  if (maxPerSecond == 0) {
    PrintLogMsg(LOG_TYPE_ERROR, "CalcAdjustInterval: lMaxDriftSet = 0");
    return 0;
  }
  const int64_t rest = TotalNs(*remaining);
  if (rest == 0) return 0;
  const int64_t magnitude = rest < 0 ? -rest : rest;
  const int64_t amount = std::min({int64_t{maxPerSecond}, magnitude, NS_PER_SECOND});
  const bool advance = rest > 0;
  *remaining = FromNs(advance ? rest - amount : rest + amount);
  *accumulated = FromNs(TotalNs(*accumulated) + (advance ? -amount : amount));
  // Example: an amount of 1000 ns gives an interval of 1000000.
  const uint32_t interval = static_cast<uint32_t>(NS_PER_SECOND / amount);
  return advance ? (interval | ADJUST_ADVANCE) : interval;
}
