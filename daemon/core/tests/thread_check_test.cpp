// The liveness check: a thread is reported after 151 checks without a reset
// of its counter, every dead thread in the fixed order, and the time,
// configuration and clock threads are told to stop.
#include "daemon/core/thread_check.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdlib>
#include <string>

#include "daemon/core/idle_thread.h"
#include "daemon/core/tests/control_fixture.h"

namespace {

class ThreadCheckTest : public ctltest::ControlTest {
 protected:
  // Every thread but `dead` resets its counter before each check.
  bool CheckWithOneDead(std::atomic<int>* dead) {
    for (const tstThreadEntry& entry : astThreadTable) {
      if (entry.pnWatchdog != dead) entry.pnWatchdog->store(0);
    }
    return CheckThreadsRunning();
  }
};

TEST_F(ThreadCheckTest, ThreadIsDeadAfter151ChecksWithoutReset) {
  for (const tstThreadEntry& row : astThreadTable) {
    ResetWatchdogCounters();
    for (int check = 1; check <= 150; ++check) {
      ASSERT_TRUE(CheckWithOneDead(row.pnWatchdog)) << row.szName << " check " << check;
    }
    EXPECT_FALSE(CheckWithOneDead(row.pnWatchdog)) << row.szName;
    EXPECT_EQ(ctltest::CountOf(Log(), std::string("ERROR: ") + row.szDead), 1) << row.szName;
  }
}

TEST_F(ThreadCheckTest, LiveThreadsAreNeverReported) {
  for (int check = 0; check < 1000; ++check) ASSERT_TRUE(CheckWithOneDead(nullptr));
  EXPECT_EQ(ctltest::CountOf(Log(), "dead"), 0);
}

TEST_F(ThreadCheckTest, EveryDeadThreadIsLoggedInTheCheckOrder) {
  for (const tstThreadEntry& entry : astThreadTable) entry.pnWatchdog->store(150);
  EXPECT_FALSE(CheckThreadsRunning());
  const char* const order[] = {"P_Time", "P_Configure", "P_Clock", "P_State", "P_Mail",
                               "P_SNMP", "P_SINEC", "P_DCF_OUT", "P_TZServer", "P_Display",
                               "P_SerialLine1", "P_SerialLine2", "P_TimeChannel1",
                               "P_KARULine1", "P_KARULine2", "P_Switch"};
  const std::string log = Log();
  size_t pos = 0;
  for (const char* name : order) {
    const std::string line = std::string("CheckThreadsRunning: ") + name + " dead\n";
    const size_t found = log.find(line, pos);
    ASSERT_NE(found, std::string::npos) << name << " missing or out of order";
    pos = found + line.size();
  }
}

TEST_F(ThreadCheckTest, DeadClockThreadHasItsRunFlagCleared) {
  // The idle clock thread of the simulated board stops resetting its counter
  // on request; it ends when it finds its run flag cleared.
  ::setenv(STALL_THREAD_ENV, "P_Clock", 1);
  pthread_t thread;
  ASSERT_EQ(StartClock(thread), 1);
  bool dead = false;
  for (int check = 0; check < 151 && !dead; ++check) dead = !CheckWithOneDead(&nP_ClockWD);
  EXPECT_TRUE(dead);
  EXPECT_EQ(StopClock(), 0);  // already stopped by the check
  pthread_join(thread, nullptr);
  ::unsetenv(STALL_THREAD_ENV);
  EXPECT_EQ(ctltest::CountOf(Log(), "CheckThreadsRunning: P_Clock dead"), 1);
}

}  // namespace
