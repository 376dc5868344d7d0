// The world of a device root: the true time that everything simulated of the
// root follows (receivers, the errors of the device clock, the RTC).
//
// True time (TrueNow, clock_state.h) is continuous: it runs without leaps and
// without jumps, at the world's speed, in nanoseconds from the Unix epoch as
// UTC counted when the world began. The world's UTC is true time plus the
// world's placement, with the leap seconds the world was told about: an
// inserted second is 23:59:60, which POSIX time shows as 23:59:59 once more;
// a deleted second (23:59:59) is skipped. Placing the world moves UTC, the
// device clock and the RTC together, so the device keeps its offset from UTC
// (as if it had been running at that instant); spans of true time (waits,
// the watchdog, the uptime) do not see a placement.
//
// The functions without a board act on the world of the process's device
// root (world_binding.h); a process without one has the host's time.
#pragma once

#include <cstdint>

namespace sim {

class Board;

// A leap second of the world: at the end of the UTC day before utc_s
// (Unix seconds of the following 00:00:00), +1 inserted or -1 deleted.
struct WorldLeap {
  int64_t utc_s = 0;
  int direction = 0;
};

// POSIX UTC (ns since the Unix epoch) at a true instant.
int64_t UtcOfTrue(int64_t true_ns);
// The true instant at which POSIX UTC reads utc_ns (the first of two when an
// inserted second repeats it; for a second a deleted leap skips, the
// instant of the skip).
int64_t TrueOfUtc(int64_t utc_ns);
// The first leap second of the world at or after utc_s (whole UTC
// seconds); false when none is scheduled.
bool NextWorldLeap(int64_t utc_s, WorldLeap* leap);
// The placement of the world: continuous UTC scale - true time (ns).
int64_t WorldPlacement();

// The device clock of the board at a true instant (ns, device time, with
// the placement of the board's world).
int64_t DeviceTimeAtTrue(const Board& board, int64_t true_ns);

}  // namespace sim
