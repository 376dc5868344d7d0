// The world of a device root: the true time that everything simulated of the
// root follows (receivers, the errors of the device clock, the RTC).
//
// True time (TrueNow, clock_state.h) runs without leaps, in nanoseconds from
// the Unix epoch as UTC counted when the world began. UTC follows it with the
// leap seconds the world was told about: an inserted second is 23:59:60,
// which POSIX time shows as 23:59:59 once more; a deleted second (23:59:59)
// is skipped.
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
// inserted second repeats it).
int64_t TrueOfUtc(int64_t utc_ns);
// The first leap second of the world at or after utc_s (whole UTC
// seconds); false when none is scheduled.
bool NextWorldLeap(int64_t utc_s, WorldLeap* leap);

// The device clock of the board at a true instant (ns, device time).
int64_t DeviceTimeAtTrue(const Board& board, int64_t true_ns);

}  // namespace sim
