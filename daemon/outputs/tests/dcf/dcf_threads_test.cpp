// The threads P_DCF_OUT and P_TimeChannelx on the simulated board's device
// clock: their first step, start, the per-second writes, a change of their
// settings, stop.
#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <functional>
#include <thread>

#include "daemon/core/threads.h"
#include "daemon/outputs/dcf_out.h"
#include "daemon/outputs/tests/dcf/dcf_fixture.h"
#include "daemon/outputs/time_channel.h"

namespace {

using dcftest::RegWrite;

// Polls until the condition holds; false when it never does.
bool WaitFor(const std::function<bool()>& condition) {
  for (int i = 0; i < 20000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

class DCFThreadsTest : public dcftest::DCFTest {
 protected:
  void TearDown() override {
    if (dcfStarted_) {
      StopDCF_OUT();
      pthread_join(dcfThread_, nullptr);
    }
    if (channelStarted_) {
      StopTimeChannelx(1);
      pthread_join(channelThread_, nullptr);
    }
    DCFTest::TearDown();
  }
  // Whether the trace holds a write of `value` to `reg`, or any write to
  // `reg` (the trace is kept).
  static bool Written(uint16_t reg, uint32_t value) {
    for (const RegWrite& w : Writes()) {
      if (w.reg == reg && w.value == value) return true;
    }
    return false;
  }
  static bool WrittenTo(uint16_t reg) {
    for (const RegWrite& w : Writes()) {
      if (w.reg == reg) return true;
    }
    return false;
  }

  pthread_t dcfThread_{};
  pthread_t channelThread_{};
  bool dcfStarted_ = false;
  bool channelStarted_ = false;
  uint8_t channel_ = 1;
};

TEST_F(DCFThreadsTest, FirstStepOfTheDCFOutputsTakesTheChangeBitAndReadsTheSettings) {
  Configure("[DCF_OUT]\nDCF_Outmode=1\nDCF_OutSeason=81\n");
  SetORBState(ORB_STATE_CONFIGURED);
  RaiseConfigChanged(CFG_CHANGED_DCF_OUT | CFG_CHANGED_DCF1_OUT);
  tstDCFOut out;
  out.stMain.bPrepared = true;
  DCFOutStep(out);
  EXPECT_EQ(out.eState, DCF_OUT_RUN);
  EXPECT_EQ(out.stConfig.byMode, 1);
  EXPECT_EQ(out.stConfig.bySeason, 81);
  EXPECT_FALSE(out.stMain.bPrepared);  // a minute of the old settings is not sent
  EXPECT_FALSE(TestConfigChanged(CFG_CHANGED_DCF_OUT));
  EXPECT_TRUE(TestConfigChanged(CFG_CHANGED_DCF1_OUT));  // not its bit
}

TEST_F(DCFThreadsTest, DCFOutputsRunOnlyWithTheTimeSetAndReloadOnAChange) {
  Configure("[DCF_OUT]\nDCF_Outmode=1\nDCF_OutSeason=81\n");
  SetORBState(ORB_STATE_CONFIGURED);
  ASSERT_EQ(StartDCF_OUT(dcfThread_), 1);
  dcfStarted_ = true;
  nP_DCF_OUTWD.store(100);
  ASSERT_TRUE(WaitFor([] { return nP_DCF_OUTWD.load() == 0; }));
  // More than a tick without the time set: nothing is written.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_FALSE(WrittenTo(kFpgaRegMainDCF));
  EXPECT_FALSE(WrittenTo(kFpgaRegOpticalLinkDCF));

  SetORBState(ORB_STATE_TIME_SET);
  ASSERT_TRUE(WaitFor([] { return WrittenTo(kFpgaRegMainDCF) && WrittenTo(kFpgaRegOpticalLinkDCF); }));

  RaiseConfigChanged(CFG_CHANGED_DCF_OUT);
  ASSERT_TRUE(WaitFor([this] { return Logged("INFO:  P_DCF_OUT: Config changed"); }));
  ASSERT_TRUE(WaitFor([] { return !TestConfigChanged(CFG_CHANGED_DCF_OUT); }));
  // Writing goes on after the reload.
  sim::ClearI2cTrace();
  ASSERT_TRUE(WaitFor([] { return WrittenTo(kFpgaRegMainDCF); }));

  EXPECT_EQ(StopDCF_OUT(), 1);
  EXPECT_EQ(pthread_join(dcfThread_, nullptr), 0);
  dcfStarted_ = false;
  EXPECT_EQ(StopDCF_OUT(), 0);
}

TEST_F(DCFThreadsTest, TimeChannelStartsWithTheFrequencyOffThenProgramsItEverySecond) {
  Configure("[DCF1_OUT]\nDCF_Outmode=3\nDCF_Outfrequency=1000\n");
  SetORBState(ORB_STATE_CONFIGURED | ORB_STATE_TIME_SET);
  ASSERT_EQ(StartTimeChannelx(channelThread_, &channel_), 1);
  channelStarted_ = true;
  ASSERT_TRUE(WaitFor([] { return Written(kFpgaRegTC1Mode, TC_MODE_FREQUENCY | TC_MODE_FREQUENCY_BIT); }));
  const std::vector<RegWrite> writes = TakeWrites();
  ASSERT_GE(writes.size(), 3u);
  EXPECT_EQ(writes[0], (RegWrite{kFpgaRegTC1Mode, TC_MODE_FREQUENCY}));
  EXPECT_EQ(writes[1], (RegWrite{kFpgaRegOut1Frequency, 20000}));

  nP_TimeChannel1_WD.store(100);
  ASSERT_TRUE(WaitFor([] { return nP_TimeChannel1_WD.load() == 0; }));
  RaiseConfigChanged(CFG_CHANGED_DCF1_OUT);
  ASSERT_TRUE(WaitFor([this] { return Logged("INFO:  P_TimeChannel1: Config changed"); }));
  EXPECT_FALSE(TestConfigChanged(CFG_CHANGED_DCF1_OUT));
  // The settings read again: the frequency output off first.
  ASSERT_TRUE(WaitFor([] { return Written(kFpgaRegTC1Mode, TC_MODE_FREQUENCY); }));

  EXPECT_EQ(StopTimeChannelx(1), 1);
  EXPECT_EQ(pthread_join(channelThread_, nullptr), 0);
  channelStarted_ = false;
  EXPECT_EQ(StopTimeChannelx(1), 0);
}

TEST_F(DCFThreadsTest, OnlyChannel1Exists) {
  uint8_t channel = 2;
  EXPECT_EQ(StartTimeChannelx(channelThread_, &channel), 0);
  EXPECT_EQ(StartTimeChannelx(channelThread_, nullptr), 0);
  EXPECT_TRUE(Logged("ERROR: StartTimeChannel1: Can't create TimeChannelThread"));
  EXPECT_EQ(StopTimeChannelx(2), 0);
}

}  // namespace
