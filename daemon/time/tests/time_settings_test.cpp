// The settings the time thread loads in state 0: the source offset rule,
// the FPGA control of the source type, the quartz parameters and the start
// values it publishes.
#include <gtest/gtest.h>

#include "daemon/config/config_file.h"
#include "daemon/core/feature_set.h"
#include "daemon/hw/hw_fpga_regs.h"
#include "daemon/time/tests/time_fixture.h"
#include "daemon/time/time_steps.h"
#include "shared_data/data_offsets.h"

namespace {

using timetest::TimeStateTest;

class TimeSettingsTest : public TimeStateTest {
 protected:
  void TearDown() override {
    CloseConfigFile();
    lProdORBFeatureSet = 0;
    TakeQuartzReload();
    TimeStateTest::TearDown();
  }
  void Configure(const std::string& timesource, const std::string& adjust = "RTCMode=1\n") {
    lProdORBFeatureSet = PROD_FEATURE_BASE | PROD_FEATURE_ORB;
    WriteFile(ORB_CONFIG_FILE, "[TIMESOURCE]\n" + timesource + "[TIME_ADJ]\n" + adjust);
    ASSERT_EQ(OpenConfigFile(), 0);
  }
};

TEST_F(TimeSettingsTest, SourceOffsetOfMoreThanAMinuteIsTakenAsZero) {
  Configure("SourceType=1\nSourceOffset_s=61\nSourceOffset_ns=250000000\n");
  SetORBState(ORB_STATE_CONFIGURED);
  RaiseConfigChanged(CFG_CHANGED_TIME);
  TimeStep(state_);
  EXPECT_EQ(state_.nState, TIME_RTC_CHECK);
  EXPECT_EQ(state_.stTime.lSourceOffset_s, 0);
  EXPECT_EQ(state_.stTime.lSourceOffset_ns, 250000000);
  EXPECT_FALSE(TestConfigChanged(CFG_CHANGED_TIME));
  // The receiver's time less the nanoseconds only.
  state_.nState = TIME_FIRST;
  Put(2, timetest::TelegramOff(1700000000, 61300000));
  TimeStep(state_);
  EXPECT_EQ(Steps().last_seconds, 61);
  EXPECT_EQ(stTimeSample.lOffsetNs.load(), 50000000);
}

TEST_F(TimeSettingsTest, StartOfTheSettingsPublishesAndTellsTheClockDiscipline) {
  // A quartz type without its parameter file.
  Configure("SourceType=4\nSourceOffset_s=-60\nSourceOffset_ns=0\n", "CoreType=77\n");
  ASSERT_EQ(poConfigData->SetConfigLong(OFS_TINFO_DCF_LASTTIME, 1234), 0);
  byStratumORB.store(9);
  // Nothing before the configuration is loaded.
  TimeStep(state_);
  EXPECT_EQ(state_.nState, TIME_WAIT_CONFIG);
  EXPECT_FALSE(QuartzReloadRaised());
  SetORBState(ORB_STATE_CONFIGURED);
  TimeStep(state_);
  EXPECT_EQ(state_.stTime.lSourceOffset_s, -60);
  EXPECT_EQ(state_.nStartCounter, TIME_START_COUNT);
  EXPECT_TRUE(QuartzReloadRaised());
  EXPECT_EQ(sim::ReadFpga(board()).registers[kFpgaRegControl], 16);  // external source
  EXPECT_TRUE(Logged("ERROR: P_Time: No core config file"));
  EXPECT_EQ(AreaLong(OFS_TINFO_DCF_LASTTIME), 0);
  EXPECT_EQ(AreaByte(OFS_TINFO_STRATUM), 9);
}

}  // namespace
