// The start and stop contract of the clock-line threads, run as real
// threads on the host's time: the line's thread runs its loop and resets
// its watch-dog counter, the stop ends it with the line switched off.
#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <functional>
#include <thread>

#include "daemon/core/threads.h"
#include "daemon/outputs/tests/krl/krl_fixture.h"

namespace {

using krltest::Control;

bool WaitFor(const std::function<bool()>& condition) {
  for (int i = 0; i < 10000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

class KarulineThreadTest : public krltest::KrlTest {
 protected:
  void SetUp() override {
    realTime_ = true;
    krltest::KrlTest::SetUp();
  }
};

TEST_F(KarulineThreadTest, StartRunsTheLineAndStopSwitchesItOff) {
  ConfigureLines("[LINE_2]\nLine_Type=0\nLine_Mode=0\n");
  SetORBState(ORB_STATE_CONFIGURED);
  nP_Karuline2_WD.store(100);
  uint8_t number = 2;
  pthread_t thread;
  ASSERT_EQ(StartKarulinex(thread, &number), 1);
  // the line is off: command 0 every 500 ms
  EXPECT_TRUE(WaitFor([&] { return Controls() >= 2; }));
  EXPECT_TRUE(WaitFor([] { return nP_Karuline2_WD.load() == 0; }));
  EXPECT_EQ(StopKarulinex(2), 1);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  EXPECT_EQ(Byte(OFS_LINFO2_STATE), LINE_STATE_OFF);
  EXPECT_EQ(StopKarulinex(2), 0);
  EXPECT_EQ(LastControl(), (Control{2, LINE_CMD_OFF, 0}));
  uint8_t other = 3;
  EXPECT_EQ(StartKarulinex(thread, &other), 0);
  EXPECT_TRUE(Logged("StartKaruline2 : Can't create KarulineThread"));
}

}  // namespace
