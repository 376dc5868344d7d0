// The quartz parameter files: the type's file, the fallback to type 0 and
// the current record that the time thread hands to the clock discipline.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "daemon/time/quartz_param.h"
#include "sim/testing/sim_root.h"

namespace {

constexpr const char* kType7File =
    "[CORE_PARAM]\n"
    "fDriftPerVolt=1.5e-7\n"
    "fNeutralVoltage=1.65\n"
    "fVoltageRange=3.0\n"
    "fCtrlLoopConstant=0.5\n"
    "bySampleNbr=12\n"
    "lStartInterval=60\n"
    "lMeasurementInterval=3600\n"
    "lDriftThreshold=2000000\n"
    "lMaxCorrDrift=500\n"
    "lQuartzWarmUpTime=900\n"
    "fAttenuationFactor=2.0\n";
// The default file lacks most keys: they read as 0.
constexpr const char* kType0File = "[CORE_PARAM]\nfNeutralVoltage=1.2\nlStartInterval=30\n";

class QuartzParamTest : public sim::SimRootTest {
 protected:
  // The tests lay out the files they need: a default file that the device
  // root may bring along is removed.
  void SetUp() override {
    sim::SimRootTest::SetUp();
    std::remove(HostPath("/orbapp/bin/coretype000.conf").c_str());
  }
  // A record full of non-zero bytes, so that a field left unset shows.
  static tstQuartzConfig Dirty() {
    tstQuartzConfig config;
    std::memset(&config, 0x5A, sizeof config);
    return config;
  }
  // Runs GetQuarzParam and returns what it printed.
  std::string Get(uint8_t type, tstQuartzConfig* config, int* result) {
    testing::internal::CaptureStdout();
    *result = GetQuarzParam(type, config);
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(QuartzParamTest, FileNameHasThreeDigits) {
  char name[64];
  QuartzFileName(7, name, sizeof name);
  EXPECT_STREQ(name, "/orbapp/bin/coretype007.conf");
  QuartzFileName(255, name, sizeof name);
  EXPECT_STREQ(name, "/orbapp/bin/coretype255.conf");
}

TEST_F(QuartzParamTest, ReadsEveryFieldOfTheTypesFile) {
  WriteFile("/orbapp/bin/coretype007.conf", kType7File);
  WriteFile("/orbapp/bin/coretype000.conf", kType0File);
  tstQuartzConfig config = Dirty();
  int result = -2;
  EXPECT_EQ(Get(7, &config, &result), "");
  EXPECT_EQ(result, 0);
  EXPECT_FLOAT_EQ(config.fDriftPerVolt, 1.5e-7f);
  EXPECT_FLOAT_EQ(config.fNeutralVoltage, 1.65f);
  EXPECT_FLOAT_EQ(config.fVoltageRange, 3.0f);
  EXPECT_FLOAT_EQ(config.fCtrlLoopConstant, 0.5f);
  EXPECT_EQ(config.bySampleNbr, 12);
  EXPECT_EQ(config.lStartInterval, 60u);
  EXPECT_EQ(config.lMeasurementInterval, 3600u);
  EXPECT_EQ(config.lDriftThreshold, 2000000u);
  EXPECT_EQ(config.lMaxCorrDrift, 500u);
  EXPECT_EQ(config.lQuartzWarmUpTime, 900u);
  EXPECT_FLOAT_EQ(config.fAttenuationFactor, 2.0f);
}

TEST_F(QuartzParamTest, MissingFileFallsBackToTypeZeroWithMissingKeysZero) {
  WriteFile("/orbapp/bin/coretype000.conf", kType0File);
  tstQuartzConfig config = Dirty();
  int result = 0;
  EXPECT_EQ(Get(3, &config, &result), "GetQuarzParam: no Config file\n");
  EXPECT_EQ(result, -1);
  EXPECT_FLOAT_EQ(config.fNeutralVoltage, 1.2f);
  EXPECT_EQ(config.lStartInterval, 30u);
  EXPECT_EQ(config.fDriftPerVolt, 0.0f);
  EXPECT_EQ(config.bySampleNbr, 0);
  EXPECT_EQ(config.lMeasurementInterval, 0u);
  EXPECT_EQ(config.lMaxCorrDrift, 0u);
  EXPECT_EQ(config.fAttenuationFactor, 0.0f);
}

TEST_F(QuartzParamTest, NoFileAtAllGivesZeros) {
  tstQuartzConfig config = Dirty();
  int result = 0;
  EXPECT_EQ(Get(3, &config, &result),
            "GetQuarzParam: no Config file\nGetQuarzParam: no default Config file\n");
  EXPECT_EQ(result, -1);
  EXPECT_EQ(config.fDriftPerVolt, 0.0f);
  EXPECT_EQ(config.fNeutralVoltage, 0.0f);
  EXPECT_EQ(config.fVoltageRange, 0.0f);
  EXPECT_EQ(config.fCtrlLoopConstant, 0.0f);
  EXPECT_EQ(config.bySampleNbr, 0);
  EXPECT_EQ(config.lStartInterval, 0u);
  EXPECT_EQ(config.lMeasurementInterval, 0u);
  EXPECT_EQ(config.lDriftThreshold, 0u);
  EXPECT_EQ(config.lMaxCorrDrift, 0u);
  EXPECT_EQ(config.lQuartzWarmUpTime, 0u);
  EXPECT_EQ(config.fAttenuationFactor, 0.0f);
}

TEST_F(QuartzParamTest, CurrentRecordFollowsTheLastLoad) {
  WriteFile("/orbapp/bin/coretype007.conf", kType7File);
  testing::internal::CaptureStdout();
  EXPECT_EQ(LoadQuartzConfig(7), 0);
  EXPECT_EQ(CurrentQuartzConfig().lMeasurementInterval, 3600u);
  // Without any file the record becomes all zeros, and the result tells.
  EXPECT_EQ(LoadQuartzConfig(9), -1);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(CurrentQuartzConfig().lMeasurementInterval, 0u);
  EXPECT_EQ(CurrentQuartzConfig().fNeutralVoltage, 0.0f);
}

}  // namespace
