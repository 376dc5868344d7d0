// The world of a device root in a small file of the board's folder
// ("board/world"), mapped shared by every process of the root and read
// without a lock (seq_words.h), like the device clock.
//
// True time runs at the world's speed from an anchor on the host's real
// time: true = anchor_true + (host - anchor_host) x speed. It never jumps.
// Placing the world moves the world's UTC against it instead: the continuous
// UTC scale (UTC without the leap seconds since the world began) is true
// time + placement, and UTC follows that scale with the leap seconds of the
// world's table (utc_scale.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "sim/board/shared_mapping.h"
#include "sim/world/world.h"

namespace sim {

constexpr const char* kWorldFile = "world";
constexpr size_t kMaxWorldLeaps = 16;
constexpr uint32_t kSpeedUnit = 1000;  // speed in thousandths
constexpr uint32_t kMinSpeed = 1;           // 0.001
constexpr uint32_t kMaxSpeed = 10000000;    // 10000

struct WorldParams {
  int64_t anchor_host_ns = 0;  // host real time of the last speed change
  int64_t anchor_true_ns = 0;  // true time then
  int64_t placement_ns = 0;    // continuous UTC scale - true time
  uint32_t speed = kSpeedUnit;
  uint32_t leap_count = 0;
  WorldLeap leaps[kMaxWorldLeaps];  // by utc_s, ascending
};

// The host's real time (CLOCK_REALTIME), ns.
int64_t HostNow();
// True time at a host instant.
int64_t TrueAtHost(const WorldParams& params, int64_t host_ns);
// Host span in which true time advances by true_span (rounded up).
int64_t HostSpanOf(const WorldParams& params, int64_t true_span);
// A world anchored at host_ns (true time = host time, speed 1).
WorldParams FreshWorld(int64_t host_ns);

class WorldState {
 public:
  // Maps the world file at path (creating a fresh world when missing); a
  // world of this object alone when the file cannot be used.
  explicit WorldState(const std::string& path);
  ~WorldState();
  WorldState(const WorldState&) = delete;
  WorldState& operator=(const WorldState&) = delete;

  bool Shared() const { return mapping_->Shared(); }
  WorldParams Load() const;
  // With the change count of the parameters read, for WaitForChange.
  WorldParams Load(uint32_t* change) const;
  // The true time of this world now (the virtual time while one is active).
  int64_t TrueNow() const;
  // Changes the parameters for every process of the root and wakes the
  // waits of SleepTrue.
  void Update(const std::function<void(WorldParams&)>& change);
  // Waits at most host_ns of host time, less when the parameters change
  // from the count given.
  void WaitForChange(uint32_t change, int64_t host_ns) const;

  struct Mapped;

 private:
  std::unique_ptr<SharedMapping> mapping_;
  Mapped* mapped_ = nullptr;
};

// The world operations of orbsim, on a world state.
// Places the world so that its UTC reads utc_ns now.
void PlaceWorld(WorldState& world, int64_t utc_ns);
// Sets the speed (thousandths, kMinSpeed..kMaxSpeed); false when out of range.
bool SetWorldSpeed(WorldState& world, uint32_t speed);
// Schedules a leap second at the end of the UTC day before utc_s (rounded
// down to midnight); direction +1 or -1 (0 removes it). False when the
// table is full or the direction is not one of these.
bool ScheduleWorldLeap(WorldState& world, int64_t utc_s, int direction);

}  // namespace sim
