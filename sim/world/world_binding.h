// The world of the process's device root. The platform backend of the
// simulated board binds its root's world while it exists (and orbsim the
// root it acts on); TrueNow, SleepTrue and the functions of world.h without
// a board use it.
#pragma once

#include <memory>
#include <string>

#include "sim/world/world_state.h"

namespace sim {

// The bound world; nullptr when none is (the host's time).
WorldState* BoundWorld();

// Binds the world of a device root for its lifetime; the world bound before
// is bound again at its end (bindings end in the reverse order).
class WorldBinding {
 public:
  explicit WorldBinding(const std::string& root);
  ~WorldBinding();
  WorldBinding(const WorldBinding&) = delete;
  WorldBinding& operator=(const WorldBinding&) = delete;

  WorldState& world() { return *world_; }

 private:
  std::unique_ptr<WorldState> world_;
  WorldState* previous_;
};

// The world file of a root.
std::string WorldPath(const std::string& root);

}  // namespace sim
