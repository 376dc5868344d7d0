// The world of a device root.
#include "sim/world/world.h"

#include "sim/board/board.h"
#include "sim/clock/clock_state.h"

namespace sim {

int64_t UtcOfTrue(int64_t true_ns) { return true_ns; }

int64_t TrueOfUtc(int64_t utc_ns) { return utc_ns; }

bool NextWorldLeap(int64_t, WorldLeap*) { return false; }

int64_t DeviceTimeAtTrue(const Board& board, int64_t true_ns) {
  ClockParams params;
  if (!ReadClockFile(board.StatePath(kClockFile), &params)) return true_ns;
  return DeviceTimeAt(params, true_ns);
}

}  // namespace sim
