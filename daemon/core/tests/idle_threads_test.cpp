// The worker threads that run the idle loop: the start and stop contract of
// every row of the thread table that uses it, and the loop itself.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "daemon/core/daemon_state.h"
#include "daemon/core/idle_thread.h"
#include "daemon/core/startup.h"
#include "daemon/core/tests/daemon_process.h"
#include "daemon/core/threads.h"
#include "platform/backend.h"
#include "sim/testing/sim_root.h"

namespace {

class IdleThreadsTest : public sim::SimRootTest {
 protected:
  void TearDown() override {
    lORBState.store(0);
    sim::SimRootTest::TearDown();
  }
};

// Rows 2 to 15 (all but the configuration and the time thread): the start
// creates a thread that resets its counter, the stop ends it and reports
// whether the thread was running.
TEST_F(IdleThreadsTest, EveryIdleRowKeepsTheThreadContract) {
  lORBState.store(ORB_STATE_CONFIGURED);
  for (int row = THREAD_CLOCK; row < THREAD_COUNT; ++row) {
    // P_SINEC needs its driver; its contract is tested with it
    // (daemon/outputs/tests/sinec).
    if (row == THREAD_SINEC) continue;
    // The clock lines need the Shared data area and their driver; their
    // contract is tested with them (daemon/outputs/tests/krl).
    if (row == THREAD_KARULINE1 || row == THREAD_KARULINE2) continue;
    SCOPED_TRACE(astThreadTable[row].szName);
    std::atomic<int>& counter = *astThreadTable[row].pnWatchdog;
    pthread_t thread;
    ASSERT_EQ(StartThreadOfRow(row, thread), 1);
    counter.store(100);
    EXPECT_TRUE(e2e::WaitUntil([&] { return counter.load() == 0; }));
    EXPECT_EQ(StopThreadOfRow(row), 1);
    EXPECT_EQ(pthread_join(thread, nullptr), 0);
    EXPECT_EQ(StopThreadOfRow(row), 0);
  }
}

TEST_F(IdleThreadsTest, ChannelWithoutAThreadIsNotStarted) {
  uint8_t channel = 2;  // the time channel exists only once
  pthread_t thread;
  EXPECT_EQ(StartTimeChannelx(thread, &channel), 0);
  EXPECT_EQ(StopTimeChannelx(2), 0);
  channel = 3;
  EXPECT_EQ(StartKarulinex(thread, &channel), 0);
  EXPECT_EQ(StartSerialChannelx(thread, &channel), 0);
  EXPECT_NE(
      ReadFile("/var/log/orb.log").find("ERROR: StartTimeChannel1: Can't create TimeChannelThread"),
      std::string::npos);
}

TEST_F(IdleThreadsTest, LoopWaitsForTheConfigurationAndResetsItsCounterMeanwhile) {
  nP_ClockWD.store(100);
  pthread_t thread;
  ASSERT_EQ(StartClock(thread), 1);
  EXPECT_TRUE(e2e::WaitUntil([] { return nP_ClockWD.load() == 0; }));
  lORBState.store(ORB_STATE_CONFIGURED);
  nP_ClockWD.store(100);
  EXPECT_TRUE(e2e::WaitUntil([] { return nP_ClockWD.load() == 0; }));
  EXPECT_EQ(StopClock(), 1);
  EXPECT_EQ(pthread_join(thread, nullptr), 0);
}

TEST_F(IdleThreadsTest, StallFacilityNamesOneThreadOnTheSimulatedBoardOnly) {
  ::setenv(STALL_THREAD_ENV, "P_Mail", 1);
  EXPECT_TRUE(ThreadStalledForTest("P_Mail"));
  EXPECT_FALSE(ThreadStalledForTest("P_Switch"));
  EXPECT_FALSE(ThreadStalledForTest("P_Mai"));
  // The board's own backend ignores it.
  std::unique_ptr<plat::Backend> sim_backend = plat::Install(plat::MakeLinuxBackend());
  EXPECT_FALSE(ThreadStalledForTest("P_Mail"));
  plat::Install(std::move(sim_backend));
  ::unsetenv(STALL_THREAD_ENV);
  EXPECT_FALSE(ThreadStalledForTest("P_Mail"));
}

}  // namespace
