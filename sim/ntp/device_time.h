// The device clock of a root as a function of the host's real time: what
// the device clock read at a host instant. The NTP programs of the device
// run with their clock readings and their packets' receive stamps taken
// through it, so that they see the device's time instead of the host's.
#pragma once

#include <cstdint>
#include <string>

#include "sim/clock/clock_state.h"
#include "sim/world/world_state.h"

namespace sim {

class DeviceTimeAtHost {
 public:
  // The clock and the world of the root (created fresh when missing, as
  // every process of the device does).
  explicit DeviceTimeAtHost(const std::string& root);

  // Device time (ns, with the world's placement) at host real time host_ns.
  int64_t At(int64_t host_ns) const;

 private:
  WorldState world_;
  ClockState clock_;
};

}  // namespace sim
