// The wait of main for the start of the time thread: it feeds the watchdog
// while it waits and gives up, logged, when the thread never starts.
#include <gtest/gtest.h>

#include <thread>

#include "daemon/core/daemon_main.h"
#include "daemon/core/tests/control_fixture.h"
#include "daemon/core/watchdog.h"
#include "platform/clock.h"
#include "sim/board/watchdog.h"

namespace {

constexpr const char* kGiveUpLine = "ERROR: main: TimeThread not started after 300 ms";

class TimeThreadWaitTest : public ctltest::ControlTest {
 protected:
  void SetUp() override {
    ctltest::ControlTest::SetUp();
    nWatchdogHandle = StartWD(0, 15);
    ASSERT_GE(nWatchdogHandle, 0);
  }
  void TearDown() override {
    StopWD(nWatchdogHandle);
    ctltest::ControlTest::TearDown();
  }
  uint32_t Feeds() { return sim::WatchdogStatus(board()).feeds; }
};

TEST_F(TimeThreadWaitTest, StartedThreadEndsTheWait) {
  SetORBState(ORB_STATE_TIME_STARTED);
  EXPECT_TRUE(WaitForTimeThread(300));
  EXPECT_EQ(ctltest::CountOf(Log(), "TimeThread"), 0);

  // A thread that starts while main waits.
  ClearORBState(ORB_STATE_TIME_STARTED);
  std::thread time_thread([] {
    plat::SleepMs(50);
    SetORBState(ORB_STATE_TIME_STARTED);
  });
  EXPECT_TRUE(WaitForTimeThread(60000));
  time_thread.join();
  EXPECT_EQ(ctltest::CountOf(Log(), "TimeThread"), 0);
}

TEST_F(TimeThreadWaitTest, ThreadThatNeverStartsEndsTheWaitAfterTheLimit) {
  const uint32_t feeds = Feeds();
  EXPECT_FALSE(WaitForTimeThread(300));
  EXPECT_EQ(ctltest::CountOf(Log(), kGiveUpLine), 1) << Log();
  EXPECT_GT(Feeds(), feeds);  // fed while it waited
  EXPECT_EQ(sim::WatchdogStatus(board()).expiries, 0u);
}

}  // namespace
