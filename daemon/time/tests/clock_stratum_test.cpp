// The device's stratum from samples, their offsets and their age.
#include <gtest/gtest.h>

#include "daemon/time/clock_stratum.h"
#include "daemon/time/time_sample.h"

namespace {

struct StratumCase {
  const char* what;
  uint8_t type;
  uint8_t sourceStratum;
  uint8_t source;
  tstTimeS_NS offset;
  tstStratumRules rules;
  uint8_t expected;
};

// The cases show the first field as a fixed stratum and the second as the maximum. The fourth is
// an offset rule that 0 turns off. The ageing test's step of 24 x 240 matches the third field, 24.
constexpr tstStratumRules kRules{0, 16, 24, 50, 3};

// A full sample with 10 ms of offset gives stratum 1, 120 ms gives 3 and whole seconds give the
// maximum of 16. With the offset rule at 0 the result stays 1. A fixed stratum wins but is cut to
// 16. An NTP sample from a stratum-2 source gives 3 with no offset rule and 4 with 60 ms, and a
// stratum-16 source stays 16.
TEST(ClockStratumTest, StratumOfASample) {
  const StratumCase cases[] = {
      {"full, small offset", SAMPLE_TYPE_FULL, 0, 2, {0, 10000000}, kRules, 1},
      {"full, 120 ms", SAMPLE_TYPE_FULL, 0, 2, {0, -120000000}, kRules, 3},
      {"full, seconds count", SAMPLE_TYPE_FULL, 0, 1, {2, 0}, kRules, 16},
      {"full, maximum", SAMPLE_TYPE_FULL, 0, 2, {0, 400000000}, {0, 5, 24, 50, 0}, 5},
      {"full, no offset rule", SAMPLE_TYPE_FULL, 0, 2, {0, 400000000}, {0, 16, 24, 0, 0}, 1},
      {"full, partner", SAMPLE_TYPE_FULL, 0, 9, {0, 0}, kRules, 4},
      {"full, fixed", SAMPLE_TYPE_FULL, 0, 2, {0, 400000000}, {7, 16, 24, 50, 0}, 7},
      {"fixed above 16", SAMPLE_TYPE_FULL, 0, 2, {0, 0}, {20, 16, 24, 50, 0}, 16},
      {"ntp", SAMPLE_TYPE_NTP, 2, 3, {0, 60000000}, kRules, 4},
      {"ntp, maximum", SAMPLE_TYPE_NTP, 2, 3, {0, 60000000}, {0, 3, 24, 50, 0}, 3},
      {"ntp, no offset rule", SAMPLE_TYPE_NTP, 2, 3, {0, 60000000}, {0, 16, 24, 0, 0}, 3},
      {"ntp, stratum 16 source", SAMPLE_TYPE_NTP, 16, 3, {0, 0}, {0, 20, 24, 0, 0}, 16},
  };
  for (const StratumCase& c : cases) {
    int64_t last = 1000;
    EXPECT_EQ(CalcStratum(c.type, c.sourceStratum, c.source, c.offset, &last, 2000, 9, c.rules), c.expected)
        << c.what;
    // A sample with a type leaves the time of the last raise unchanged.
    EXPECT_EQ(last, 1000) << c.what;
  }
}

// Without a sample the stratum rises by one only once more than one step has passed since last.
// Exactly one step is not enough and one unit later is. Each raise sets last to now, so the next
// one counts from there.
TEST(ClockStratumTest, WithoutSampleTheStratumAges) {
  const int64_t step = 24 * 240;
  int64_t last = 0;
  // Not yet past the ageing time.
  EXPECT_EQ(CalcStratum(SAMPLE_TYPE_NONE, 0, 2, {0, 0}, &last, step, 1, kRules), 1);
  EXPECT_EQ(last, 0);
  EXPECT_EQ(CalcStratum(SAMPLE_TYPE_NONE, 0, 2, {0, 0}, &last, step + 1, 1, kRules), 2);
  EXPECT_EQ(last, step + 1);
  // The next raise counts from the last one.
  EXPECT_EQ(CalcStratum(SAMPLE_TYPE_PHASE, 0, 2, {0, 0}, &last, step + 2, 2, kRules), 2);
  EXPECT_EQ(CalcStratum(SAMPLE_TYPE_NONE, 0, 2, {0, 0}, &last, 2 * step + 2, 2, kRules), 3);
  // Never above the maximum stratum.
  last = 0;
  // 100000 units would allow many raises, but the result stays at the maximum of 5.
  EXPECT_EQ(CalcStratum(SAMPLE_TYPE_NONE, 0, 2, {0, 0}, &last, 100000, 5, {0, 5, 24, 50, 0}), 5);
  // A fixed stratum wins.
  EXPECT_EQ(CalcStratum(SAMPLE_TYPE_NONE, 0, 2, {0, 0}, &last, 100000, 5, {4, 16, 24, 50, 0}), 4);
}

}  // namespace
