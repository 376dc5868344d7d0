// The device clock at a host instant.
#include "sim/ntp/device_time.h"

#include "sim/board/board.h"

namespace sim {

namespace {

// The board's state files by name alone: the shim that reads them carries
// no more of the board than the clock.
std::string StateFile(const std::string& root, const char* name) {
  return root + "/" + kStateDir + "/" + name;
}

}  // namespace

DeviceTimeAtHost::DeviceTimeAtHost(const std::string& root)
    : world_(StateFile(root, kWorldFile)), clock_(StateFile(root, kClockFile)) {}

int64_t DeviceTimeAtHost::At(int64_t host_ns) const {
  WorldParams world = world_.Load();
  int64_t true_ns = TrueAtHost(world, host_ns);
  return DeviceTimeAt(clock_.Load(), true_ns) + world.placement_ns;
}

}  // namespace sim
