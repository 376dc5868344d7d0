// The start of the time thread (FPGA reset, time base, DCF filter, the
// season record of the link input) and its start and stop operations.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <functional>
#include <thread>

#include "daemon/core/daemon_state.h"
#include "daemon/core/device_handles.h"
#include "daemon/core/threads.h"
#include "daemon/hw/hw_fpga_regs.h"
#include "daemon/hw/hw_gpio.h"
#include "daemon/hw/tests/hw_fixture.h"
#include "daemon/time/time_sample.h"
#include "daemon/time/time_thread_start.h"
#include "platform/commands.h"
#include "platform/io.h"
#include "sim/board/driver_devices.h"
#include "sim/board/fpga.h"
#include "sim/board/gpio.h"

namespace {

// Polls until the condition holds; false when it never does (the run fails
// instead of hanging).
bool WaitFor(const std::function<bool()>& condition) {
  for (int i = 0; i < 60000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

class TimeThreadStartTest : public hwtest::HwTest {
 protected:
  void SetUp() override {
    hwtest::HwTest::SetUp();
    ConfigureFpga();
    ASSERT_EQ(plat::System("insmod /lib/modules/orb7710mod.ko"), 0);
    lORBState.store(0);
  }
  void TearDown() override {
    const int handle = nDCF1DeviceHandle.exchange(0);
    if (handle > 0) plat::Close(handle);
    lORBState.store(0);
    hwtest::HwTest::TearDown();
  }

  void OpenLinkInput() {
    const int handle = plat::Open(DCF1_IN_DEVICE, O_RDWR);
    ASSERT_GT(handle, 0);
    nDCF1DeviceHandle.store(handle);
  }
  sim::DcfInputState LinkInput() {
    return sim::ReadState<sim::DcfInputState>(board(), sim::DcfStateFile(1));
  }
};

TEST_F(TimeThreadStartTest, ResetsTheFpgaAndSetsUpTheTimeBase) {
  OpenLinkInput();
  const uint8_t control = 0x5A;
  const uint8_t filter = 3;
  ASSERT_EQ(FPGAWrite(kFpgaRegControl, 1, &control), 0);
  ASSERT_EQ(FPGAWrite(kFpgaRegDCFFilter, 1, &filter), 0);
  ASSERT_EQ(SetSynchLED(true), 0);
  stTimeSample.bySampleType.store(SAMPLE_TYPE_FULL);
  stTimeSample.lOffsetNs.store(1234);

  std::atomic<bool> run{true};
  BeginTimeThread(run);

  EXPECT_TRUE(run.load());
  EXPECT_TRUE(TestORBState(ORB_STATE_TIME_STARTED));
  EXPECT_EQ(sim::GetGpio(board(), kGpioFpgaReset), 1);
  EXPECT_EQ(sim::GetGpio(board(), kGpioSynchLED), 0);
  const sim::FpgaInfo fpga = sim::ReadFpga(board());
  EXPECT_EQ(fpga.registers[kFpgaRegControl], 0);
  EXPECT_EQ(fpga.registers[kFpgaRegDCFFilter], DCF_INPUT_FILTER);
  EXPECT_TRUE(sim::TimeBaseEnabled(board()));
  // The partner sends UTC: a season record of zeros.
  const sim::DcfInputState link = LinkInput();
  EXPECT_EQ(link.season_writes, 1u);
  for (uint8_t byte : link.season) EXPECT_EQ(byte, 0);
  // The mailbox is empty, with the stratum of no source.
  EXPECT_EQ(stTimeSample.bySampleType.load(), SAMPLE_TYPE_NONE);
  EXPECT_EQ(stTimeSample.lOffsetNs.load(), 0);
  EXPECT_EQ(stTimeSample.byStratum.load(), STRATUM_UNSYNCHRONISED);

  EndTimeThread();
  EXPECT_FALSE(sim::TimeBaseEnabled(board()));
}

TEST_F(TimeThreadStartTest, LinkInputNotOpenIsLoggedAndTheStartGoesOn) {
  std::atomic<bool> run{true};
  BeginTimeThread(run);
  EXPECT_TRUE(Logged("ERROR: P_Time: DCF1_IN_DEVICE, operation write error:0xFFFFFFFF"));
  EXPECT_TRUE(TestORBState(ORB_STATE_TIME_STARTED));
  EXPECT_EQ(sim::ReadFpga(board()).registers[kFpgaRegDCFFilter], DCF_INPUT_FILTER);
}

TEST_F(TimeThreadStartTest, ThreadStartsResetsItsCounterAndStops) {
  OpenLinkInput();
  pthread_t thread;
  ASSERT_EQ(StartTime(thread), 1);
  nP_TimeWD.store(100);
  // The thread resets its counter in every step, also before the
  // configuration is loaded.
  ASSERT_TRUE(WaitFor([] { return nP_TimeWD.load() == 0; }));
  EXPECT_TRUE(TestORBState(ORB_STATE_TIME_STARTED));
  EXPECT_EQ(StopTime(), 1);
  EXPECT_EQ(pthread_join(thread, nullptr), 0);
  EXPECT_EQ(StopTime(), 0);
  // The end of the thread switched the time base off again.
  EXPECT_FALSE(sim::TimeBaseEnabled(board()));
}

}  // namespace
