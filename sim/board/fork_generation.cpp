/*
 * Counts forks in the child through a pthread_atfork handler that the first ForkGeneration call
 * registers, so forks before that first call go uncounted.
 */
#include "sim/board/fork_generation.h"

#include <pthread.h>

#include <atomic>

namespace sim {

namespace {

std::atomic<unsigned> g_generation{0};

void CountFork() { g_generation.fetch_add(1, std::memory_order_relaxed); }

}  // namespace

unsigned ForkGeneration() {
  static const int registered = pthread_atfork(nullptr, nullptr, CountFork);
  (void)registered;
  return g_generation.load(std::memory_order_relaxed);
}

}  // namespace sim
