// The time thread's liveness while it waits for a program: the supervision
// counts the thread's counter up every 50 ms and takes it for dead above 150
// (7.5 s); the guard clears the counter during the wait, but only up to its
// limit. The world runs ten times as fast, so the device seconds pass soon.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>

#include "daemon/time/time_keep_alive.h"
#include "platform/clock.h"
#include "sim/testing/sim_root.h"
#include "sim/world/world_binding.h"
#include "sim/world/world_state.h"

namespace {

constexpr int kDeadAbove = 150;
constexpr int64_t kSupervisionCycleMs = 50;

struct KeepAliveCase {
  const char* szName;
  bool bGuarded;
  int64_t lLimitMs;
  int64_t lWaitMs;
  bool bAlive;  // the counter stayed at or below the limit of a dead thread
};

class KeepAliveTest : public sim::SimRootTest, public ::testing::WithParamInterface<KeepAliveCase> {
 protected:
  void SetUp() override {
    SimRootTest::SetUp();
    sim::WorldState world(sim::WorldPath(Root()));
    ASSERT_TRUE(sim::SetWorldSpeed(world, 10 * sim::kSpeedUnit));
  }
};

TEST_P(KeepAliveTest, ClearsTheCounterOnlyWhileItWaitsWithinItsLimit) {
  const KeepAliveCase& c = GetParam();
  std::atomic<int> counter{0};
  std::atomic<bool> done{false};
  std::atomic<int> largest{0};
  std::thread supervision([&] {
    while (!done.load(std::memory_order_relaxed)) {
      const int value = counter.fetch_add(1, std::memory_order_relaxed) + 1;
      largest.store(std::max(largest.load(std::memory_order_relaxed), value), std::memory_order_relaxed);
      plat::SleepMs(kSupervisionCycleMs);
    }
  });
  {
    KeepAliveDuring alive(c.bGuarded ? &counter : nullptr, c.lLimitMs);
    plat::SleepMs(c.lWaitMs);
  }
  done.store(true, std::memory_order_relaxed);
  supervision.join();
  EXPECT_EQ(largest.load() <= kDeadAbove, c.bAlive) << "largest count " << largest.load();
}

INSTANTIATE_TEST_SUITE_P(
    Waits, KeepAliveTest,
    ::testing::Values(KeepAliveCase{"WaitWithinTheLimit", true, 30000, 10000, true},
                      KeepAliveCase{"WaitBeyondTheLimit", true, 1000, 20000, false},
                      KeepAliveCase{"Unguarded", false, 30000, 20000, false}),
    [](const ::testing::TestParamInfo<KeepAliveCase>& info) { return info.param.szName; });

}  // namespace
