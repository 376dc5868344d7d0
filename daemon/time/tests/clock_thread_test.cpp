// The clock discipline thread on the simulated board: start values, a full
// sample stepped through the time device and caught up through the adjust
// interval, and the quartz reload.
#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "daemon/core/daemon_state.h"
#include "daemon/core/threads.h"
#include "daemon/hw/tests/hw_fixture.h"
#include "daemon/time/clock_files.h"
#include "daemon/time/clock_machine.h"
#include "daemon/time/quartz_param.h"
#include "daemon/time/time_sample.h"
#include "daemon/time/time_shared.h"
#include "platform/clock.h"
#include "platform/commands.h"
#include "sim/board/driver_devices.h"
#include "sim/board/fpga.h"

namespace {

// Polls until the condition holds; false when it never does.
bool WaitFor(const std::function<bool()>& condition, int ms = 20000) {
  for (int i = 0; i < ms; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

constexpr const char* kQuartz =
    "[CORE_PARAM]\nfDriftPerVolt=1e-7\nfNeutralVoltage=2.0\nfVoltageRange=3.0\n"
    "lStartInterval=60\nlMeasurementInterval=3600\nlDriftThreshold=2000000\n"
    "lMaxCorrDrift=500\nlQuartzWarmUpTime=900\nfAttenuationFactor=2.0\n";

class ClockThreadTest : public hwtest::HwTest {
 protected:
  void SetUp() override {
    hwtest::HwTest::SetUp();
    ConfigureFpga();
    ASSERT_EQ(plat::System("insmod /lib/modules/orb7710mod.ko"), 0);
    WriteFile("/orbapp/bin/coretype000.conf", kQuartz);
    ASSERT_EQ(LoadQuartzConfig(0), 0);
    ClearTimeSample(STRATUM_UNSYNCHRONISED);
    lORBState.store(ORB_STATE_CONFIGURED);
    RaiseQuartzReload();
  }
  void TearDown() override {
    if (started_) {
      StopClock();
      pthread_join(thread_, nullptr);
    }
    lORBState.store(0);
    TakeQuartzReload();
    hwtest::HwTest::TearDown();
  }
  void Start() {
    ASSERT_EQ(StartClock(thread_), 1);
    started_ = true;
    ASSERT_TRUE(WaitFor([this] { return hwtest::FileHolds(HostPath(TRIM_LOG_FILE), "262144\n"); }));
  }
  // Posts a full GPS sample early in a second, as the time thread does.
  static void PostFull(int32_t seconds, int32_t ns) {
    plat::DeviceClock().SleepUntilInSecond(20000000);
    stTimeSample.lOffsetS.store(seconds);
    stTimeSample.lOffsetNs.store(ns);
    stTimeSample.byStratum.store(0);
    stTimeSample.bySource.store(2);
    stTimeSample.bySampleType.store(SAMPLE_TYPE_FULL, std::memory_order_release);
  }
  sim::TimeStepState Steps() { return sim::ReadState<sim::TimeStepState>(board(), sim::TimeStepState::kFile); }

  pthread_t thread_{};
  bool started_ = false;
};

TEST_F(ClockThreadTest, StartsWithTheNeutralVoltageAndATrimLogLine) {
  Start();
  // 2.0 V: converter word 39718.
  EXPECT_EQ(sim::FpgaOscillatorValue(board()), 39718);
  EXPECT_EQ(sim::FpgaAdjustInterval(board()), 0);
  const std::string log = ReadFile(TRIM_LOG_FILE);
  EXPECT_NE(log.find("Time   Date    Drift"), std::string::npos);
  EXPECT_NE(log.find(" 9B26 "), std::string::npos);
  EXPECT_NE(log.find("16 9  0.00E+00 262144\n"), std::string::npos) << log;
  EXPECT_FALSE(QuartzReloadRaised());
  EXPECT_EQ(StopClock(), 1);
}

TEST_F(ClockThreadTest, SavedVoltageReplacesTheNeutralOne) {
  WriteFile(VOLTAGE_FILE, "1.50000 ");
  Start();
  EXPECT_EQ(sim::FpgaOscillatorValue(board()), 29789);
}

TEST_F(ClockThreadTest, FullSampleIsSteppedThenCaughtUp) {
  Start();
  PostFull(2, 30000000);
  // The whole seconds go to the time device once, between 400 and 600 ms.
  ASSERT_TRUE(WaitFor([this] { return Steps().steps == 1; }));
  EXPECT_EQ(Steps().last_seconds, 2);
  EXPECT_EQ(stTimeSample.bySampleType.load(), SAMPLE_TYPE_NONE);
  // The 30 ms left are caught up after 750 ms: one ns every 33 ns, forward.
  int32_t programmed = 0;
  ASSERT_TRUE(WaitFor([&] {
    programmed = sim::FpgaAdjustInterval(board());
    return programmed != 0;
  }));
  EXPECT_EQ(static_cast<uint32_t>(programmed), 0x80000000u | 33u);
  EXPECT_TRUE(TestORBState(ORB_STATE_SLEWING));
  // Nothing remains the next second: the interval returns to 0.
  ASSERT_TRUE(WaitFor([this] { return sim::FpgaAdjustInterval(board()) == 0; }));
  ASSERT_TRUE(WaitFor([] { return !TestORBState(ORB_STATE_SLEWING); }));
  EXPECT_EQ(Steps().steps, 1u);
  EXPECT_EQ(StopClock(), 1);
  EXPECT_EQ(pthread_join(thread_, nullptr), 0);
  started_ = false;
}

TEST_F(ClockThreadTest, ThreadResetsItsCounterWhileWaitingForConfiguration) {
  lORBState.store(0);
  ASSERT_EQ(StartClock(thread_), 1);
  started_ = true;
  nP_ClockWD.store(100);
  ASSERT_TRUE(WaitFor([] { return nP_ClockWD.load() == 0; }));
  // No start before the configuration: the reload flag is still up.
  EXPECT_TRUE(QuartzReloadRaised());
}

TEST_F(ClockThreadTest, QuartzReloadReturnsToStartValuesButKeepsTheVoltage) {
  tstClock c;
  c.eState = CLOCK_IDLE;
  c.fVoltage = 1.25f;
  c.wConverter = 1234;
  c.stCorr = {1, 5};
  c.stAcc = {0, 77};
  c.lInterval = 99999;
  c.lWindowUs = 64;
  c.nSamples = 40;
  c.nInWindow = 30;
  c.nSkip = 0;
  c.bRunning = true;
  c.nInitial = 3;
  c.nLastSource = 2;
  c.stJitter.byQuality = 80;
  stTimeSample.bySampleType.store(SAMPLE_TYPE_FULL);
  std::atomic<bool> run{true};
  ClockStep(c, run);
  // The idle state drops the sample and goes to the reload.
  EXPECT_EQ(c.eState, CLOCK_RELOAD);
  EXPECT_EQ(stTimeSample.bySampleType.load(), SAMPLE_TYPE_NONE);
  ClockStep(c, run);
  EXPECT_EQ(c.eState, CLOCK_IDLE);
  EXPECT_FALSE(QuartzReloadRaised());
  EXPECT_FLOAT_EQ(c.fVoltage, 1.25f);
  EXPECT_EQ(c.wConverter, 1234);
  EXPECT_EQ(TotalNs(c.stCorr), 0);
  EXPECT_EQ(TotalNs(c.stAcc), 0);
  EXPECT_EQ(c.lInterval, 60u);
  EXPECT_EQ(c.stQuartz.lMeasurementInterval, 3600u);
  EXPECT_EQ(c.lWindowUs, 262144u);
  EXPECT_EQ(c.nSamples, 0u);
  EXPECT_EQ(c.nInWindow, 0u);
  EXPECT_EQ(c.nSkip, 1u);
  EXPECT_FALSE(c.bRunning);
  EXPECT_EQ(c.nInitial, 0u);
  EXPECT_EQ(c.nLastSource, -1);
  EXPECT_EQ(c.stJitter.byQuality, 0);
}

}  // namespace

namespace {

// A slew drops the first full sample that arrives while it runs (the
// second one ends it); a time set by hand must never be that sample.
class ClockSlewTest : public ClockThreadTest {
 protected:
  // A slew in its second second, with a full sample of `source` waiting.
  tstClock SlewWithPendingSample(uint8_t source) {
    TakeQuartzReload();  // no reload in the way
    tstClock c;
    c.eState = CLOCK_SLEW;
    c.stTime.lCatchUp = 100000;
    c.stSample.bySource = 2;
    c.stCorr.lNs = 5000000;
    c.nSlewSeconds = 1;
    stTimeSample.lOffsetNs.store(300000000);
    stTimeSample.bySource.store(source);
    stTimeSample.bySampleType.store(SAMPLE_TYPE_FULL, std::memory_order_release);
    return c;
  }
};

TEST_F(ClockSlewTest, FirstReceiverSampleIsDroppedAndTheSlewGoesOn) {
  tstClock c = SlewWithPendingSample(2);
  StepSlew(c);
  EXPECT_EQ(stTimeSample.bySampleType.load(), SAMPLE_TYPE_NONE);
  EXPECT_EQ(c.eState, CLOCK_SLEW_SECOND);
  EXPECT_EQ(c.nSlewFullSamples, 1u);
}

TEST_F(ClockSlewTest, TimeSetByHandEndsTheSlewAndStaysInTheMailbox) {
  tstClock c = SlewWithPendingSample(10);
  StepSlew(c);
  EXPECT_EQ(stTimeSample.bySampleType.load(), SAMPLE_TYPE_FULL);
  EXPECT_EQ(c.eState, CLOCK_IDLE);
  EXPECT_EQ(sim::FpgaAdjustInterval(board()), 0);
}

}  // namespace
