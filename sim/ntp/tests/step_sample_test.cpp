// The sample ntpdate leaves after its step: nothing of the offset left, the
// server's stratum (at most 16) and one answer; ntpdig output without a
// stratum gives none.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "sim/ntp/step_sample.h"

namespace sim {
namespace {

int32_t Le32(const uint8_t* at) {
  uint32_t bits = 0;
  for (int i = 3; i >= 0; --i) bits = bits << 8 | at[i];
  return static_cast<int32_t>(bits);
}

struct StepSampleCase {
  const char* szName;
  const char* szJson;
  bool bMade;
  uint8_t byStratum;
};

class StepSampleTest : public ::testing::TestWithParam<StepSampleCase> {};

TEST_P(StepSampleTest, CarriesTheServerStratumAndNoOffset) {
  const StepSampleCase& c = GetParam();
  uint8_t record[kNtpSampleSize];
  ASSERT_EQ(MakeStepSample(c.szJson, record), c.bMade);
  if (!c.bMade) return;
  EXPECT_EQ(record[1], 3);  // an NTP sample
  EXPECT_EQ(Le32(&record[4]), 0);
  EXPECT_EQ(Le32(&record[8]), 0);
  EXPECT_EQ(record[56], c.byStratum);
  EXPECT_EQ(record[58], 1);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, StepSampleTest,
    ::testing::Values(
        StepSampleCase{"StratumOne",
                       "{\"time\":1797127200.1,\"offset\":-0.004721,\"precision\":0.000001,\"host\":\"198.19.1.2\","
                       "\"ip\":\"198.19.1.2\",\"stratum\":1,\"leap\":\"no-leap\",\"adjusted\":false}\n",
                       true, 1},
        StepSampleCase{"StratumAboveSixteen", "{\"offset\":0.1,\"stratum\":20}", true, 16},
        StepSampleCase{"NoStratum", "{\"offset\":0.1}", false, 0},
        StepSampleCase{"StratumNoNumber", "{\"offset\":0.1,\"stratum\":\"x\"}", false, 0}),
    [](const ::testing::TestParamInfo<StepSampleCase>& info) { return info.param.szName; });

}  // namespace
}  // namespace sim
