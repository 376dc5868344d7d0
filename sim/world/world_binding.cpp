/*
 * Holds the process's bound world in an atomic pointer. Each WorldBinding opens its root's world
 * file and swaps itself in, and its destructor puts back the previous pointer only while its own
 * is still the bound one.
 */
#include "sim/world/world_binding.h"

#include <atomic>

#include "sim/board/board.h"

namespace sim {
namespace {

std::atomic<WorldState*> g_bound{nullptr};

}  // namespace

WorldState* BoundWorld() { return g_bound.load(std::memory_order_acquire); }

std::string WorldPath(const std::string& root) { return Board(root).StatePath(kWorldFile); }

WorldBinding::WorldBinding(const std::string& root)
    : world_(std::make_unique<WorldState>(WorldPath(root))),
      previous_(g_bound.exchange(world_.get(), std::memory_order_acq_rel)) {}

WorldBinding::~WorldBinding() {
  WorldState* mine = world_.get();
  g_bound.compare_exchange_strong(mine, previous_, std::memory_order_acq_rel);
}

}  // namespace sim
