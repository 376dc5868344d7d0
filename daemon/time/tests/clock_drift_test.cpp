// Drift measurement, control voltage and measurement intervals.
#include <gtest/gtest.h>

#include "daemon/hw/tests/hw_fixture.h"
#include "daemon/time/clock_drift.h"

namespace {

TEST(ClockDriftTest, EarlyEndOfAMeasurementPerSource) {
  const struct {
    uint8_t source;
    int32_t currentNs;
    bool exceeded;
  } cases[] = {
      {3, -5000000, false}, {3, -5000001, true},  {2, -2000000, false}, {2, -2000001, true},
      {4, 2000001, true},   {1, -40000000, false}, {1, -40000001, true}, {9, 40000001, true},
  };
  // x = |accumulated + start - current|; threshold 2 ms for GPS and external.
  for (const auto& c : cases) {
    EXPECT_EQ(ThresholdDriftExeeded({0, 0}, {0, 0}, {0, c.currentNs}, c.source, 2000000), c.exceeded)
        << int{c.source} << " " << c.currentNs;
  }
  // Seconds far apart: no overflow, far beyond any threshold.
  EXPECT_TRUE(ThresholdDriftExeeded({0, 0}, {3000, 0}, {-3000, 0}, 3, 2000000));
  EXPECT_TRUE(ThresholdDriftExeeded({0, 0}, {-2147483647, 0}, {2147483647, 0}, 1, 0));
}

TEST(ClockDriftTest, DriftOverTheMeasurement) {
  // 1 ms lost in 1000 s, nothing corrected: 1e-6.
  EXPECT_DOUBLE_EQ(CalcDrift({0, 0}, {0, -1000000}, {0, 0}, 2000, 1000), 1e-6);
  // The correction applied counts: start 0, now +0.5 ms, 1.5 ms slewed.
  EXPECT_DOUBLE_EQ(CalcDrift({0, 0}, {0, 500000}, {0, 1500000}, 1100, 100), 1e-6);
  // Equal times divide by 1.
  EXPECT_DOUBLE_EQ(CalcDrift({0, 2000}, {0, 0}, {0, 0}, 50, 50), 2e-6);
}

class ClockVoltageTest : public hwtest::HwTest {
 protected:
  // Neutral 1.65 V, range 2 V (0.65 .. 2.65 V), gain 2 x 1e-6 per volt.
  tstQuartzConfig Quartz() const {
    tstQuartzConfig q{};
    q.fDriftPerVolt = 1e-6f;
    q.fNeutralVoltage = 1.65f;
    q.fVoltageRange = 2.0f;
    q.fAttenuationFactor = 2.0f;
    return q;
  }
};

TEST_F(ClockVoltageTest, VoltageTakenKeptOrLimited) {
  const struct {
    const char* what;
    float old;
    double drift;
    float expected;
    eVoltageResult result;
  } cases[] = {
      {"taken", 1.65f, 1e-6, 1.15f, eVoltageResult::Taken},
      {"taken upwards", 1.65f, -1e-6, 2.15f, eVoltageResult::Taken},
      {"kept above", 2.5f, -1e-6, 2.5f, eVoltageResult::Kept},
      {"kept below", 0.7f, 1e-6, 0.7f, eVoltageResult::Kept},
      // Old voltage outside the range: limited to the nearer end.
      {"limited low", 0.2f, 1e-6, 0.65f, eVoltageResult::Limited},
      {"limited high", 3.0f, -1e-6, 2.65f, eVoltageResult::Limited},
  };
  for (const auto& c : cases) {
    eVoltageResult result = eVoltageResult::Taken;
    EXPECT_NEAR(CalcCtrlVoltage(c.old, c.drift, Quartz(), &result), c.expected, 1e-5) << c.what;
    EXPECT_EQ(result, c.result) << c.what;
  }
  EXPECT_TRUE(Logged("CalcCtrlVoltage: keep old ctrl. voltage"));
  EXPECT_TRUE(Logged("CalcCtrlVoltage: limit voltage"));
}

TEST_F(ClockVoltageTest, NoGainKeepsTheVoltage) {
  tstQuartzConfig q = Quartz();
  q.fDriftPerVolt = 0.0f;
  eVoltageResult result = eVoltageResult::Limited;
  EXPECT_FLOAT_EQ(CalcCtrlVoltage(1.7f, 1e-6, q, &result), 1.7f);
  EXPECT_EQ(result, eVoltageResult::Taken);
}

TEST(ClockDriftTest, ConverterValue) {
  const struct {
    float voltage;
    uint16_t word;
  } cases[] = {{2.0f, 39718}, {0.0f, 0}, {3.29f, 65337}, {-0.5f, 0}, {3.3f, 0xFFFF}, {5.0f, 0xFFFF}};
  for (const auto& c : cases) EXPECT_EQ(ConverterValue(c.voltage), c.word) << c.voltage;
  EXPECT_EQ(ConverterValue(2.0f), 0x9B26);
}

TEST(ClockDriftTest, MeasurementIntervalSequencePerSource) {
  // Up to the measurement interval it doubles; GPS then stays there, other
  // sources grow by 3 h below 6 h, then double up to 5 days.
  const uint32_t gps[] = {60, 120, 240, 480, 960, 1000, 1000};
  const uint32_t ntp[] = {60, 120, 240, 480, 960, 1000, 11800, 22600, 45200, 90400, 180800, 361600,
                          432000, 432000};
  uint32_t interval = gps[0];
  for (size_t i = 1; i < sizeof gps / sizeof gps[0]; ++i) {
    interval = NextMeasurementInterval(interval, 1000, 2);
    EXPECT_EQ(interval, gps[i]) << i;
  }
  interval = ntp[0];
  for (size_t i = 1; i < sizeof ntp / sizeof ntp[0]; ++i) {
    interval = NextMeasurementInterval(interval, 1000, 3);
    EXPECT_EQ(interval, ntp[i]) << i;
  }
  // Above the measurement interval after a reload of smaller parameters.
  EXPECT_EQ(NextMeasurementInterval(5000, 1000, 2), 1000u);
}

TEST(ClockDriftTest, Aging) {
  EXPECT_FLOAT_EQ(UpdateAging(1e-8f, 5e-8, 2e-8f, 601), static_cast<float>((5e-8 + 99 * 1e-8f) / 100));
  EXPECT_FLOAT_EQ(UpdateAging(1e-8f, 5e-8, 0.0f, 601), 1e-8f);   // no previous drift
  EXPECT_FLOAT_EQ(UpdateAging(1e-8f, 2e-7, 2e-8f, 601), 1e-8f);  // drift too large
  EXPECT_FLOAT_EQ(UpdateAging(1e-8f, 5e-8, 2e-8f, 600), 1e-8f);  // too short
}

}  // namespace
