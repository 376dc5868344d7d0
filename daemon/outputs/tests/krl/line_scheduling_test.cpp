// The real-time scheduling the clock-line threads ask for: on the simulated
// board the call succeeds and the host's scheduling of the thread stays as
// it was (a runaway real-time thread would freeze the host).
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include "platform/io.h"
#include "sim/testing/sim_root.h"

namespace {

class LineSchedulingTest : public sim::SimRootTest {};

TEST_F(LineSchedulingTest, SimulatedBoardAcceptsAndLeavesTheHostAlone) {
  int policy = -1;
  sched_param before{};
  ASSERT_EQ(pthread_getschedparam(pthread_self(), &policy, &before), 0);
  const int hostPolicy = policy;
  EXPECT_EQ(plat::SetThreadScheduling(pthread_self(), SCHED_RR, 90), 0);
  sched_param after{};
  ASSERT_EQ(pthread_getschedparam(pthread_self(), &policy, &after), 0);
  EXPECT_EQ(policy, hostPolicy);
  EXPECT_EQ(after.sched_priority, before.sched_priority);
  EXPECT_NE(policy, SCHED_RR);
}

}  // namespace
