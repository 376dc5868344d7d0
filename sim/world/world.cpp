// The world of a device root.
#include "sim/world/world.h"

#include "sim/board/board.h"
#include "sim/clock/clock_state.h"
#include "sim/world/utc_scale.h"
#include "sim/world/world_binding.h"

namespace sim {
namespace {

// With no bound world a default WorldParams is used, with placement 0 and no leaps, so UTC equals
// true time.
WorldParams BoundParams() {
  WorldState* world = BoundWorld();
  return world != nullptr ? world->Load() : WorldParams{};
}

}  // namespace

int64_t UtcOfTrue(int64_t true_ns) {
  WorldParams p = BoundParams();
  // Example: placement 5 s turns true time 100 s into scale 105 s, and UtcOfScale then removes any
  // leaps already taken effect.
  return UtcOfScale(p.leaps, p.leap_count, true_ns + p.placement_ns);
}

int64_t TrueOfUtc(int64_t utc_ns) {
  WorldParams p = BoundParams();
  return ScaleOfUtc(p.leaps, p.leap_count, utc_ns) - p.placement_ns;
}

bool NextWorldLeap(int64_t utc_s, WorldLeap* leap) {
  WorldParams p = BoundParams();
  const WorldLeap* next = LeapAtOrAfter(p.leaps, p.leap_count, utc_s);
  if (next == nullptr) return false;
  *leap = *next;
  return true;
}

int64_t WorldPlacement() { return BoundParams().placement_ns; }

int64_t DeviceTimeAtTrue(const Board& board, int64_t true_ns) {
  // Uses the board's own world file and clock file, not the bound world; when the clock file
  // cannot be read, device time is true time plus placement.
  WorldParams world = WorldState(board.StatePath(kWorldFile)).Load();
  ClockParams params;
  if (!ReadClockFile(board.StatePath(kClockFile), &params)) return true_ns + world.placement_ns;
  return DeviceTimeAt(params, true_ns) + world.placement_ns;
}

}  // namespace sim
