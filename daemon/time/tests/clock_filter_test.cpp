// Jitter filters and the quality of the source.
#include <gtest/gtest.h>

#include "daemon/time/clock_filter.h"

namespace {

// Each case gives the previous and new offset and the quality before. It then gives the expected
// return, the quality after and the jitter, which is previous minus new offset.
struct FilterCase {
  const char* what;
  int32_t previous;
  int32_t offset;
  uint8_t quality;
  int good;
  uint8_t qualityAfter;
  int32_t jitter;
};

// t = 2 x 1000 ns.
constexpr uint32_t kFactor = 2;
constexpr uint32_t kMaxDrift = 1000;

// A good sample raises the quality by 2, but 104 only reaches 105. A rejected one lowers it by 1,
// not below 0. A 20 ms jump passes while a 30 ms one is rejected. From -490 ms to +490 ms the
// difference of -980 ms is taken one second over, giving 20 ms.
TEST(ClockFilterTest, LowQualitySource) {
  const FilterCase cases[] = {
      {"small change", 0, 1500, 10, 1, 12, -1500},
      {"good sample at the top", 0, 0, 104, 1, 105, 0},
      {"jump of 30 ms", 0, 30000000, 10, 0, 9, -30000000},
      {"jump below 25 ms is good", 0, 20000000, 10, 1, 12, -20000000},
      {"outlier at quality 0", 0, -30000000, 0, 0, 0, 30000000},
      {"near a whole second is good", -490000000, 490000000, 10, 1, 12, 20000000},
  };
  for (const FilterCase& c : cases) {
    // Every case starts from jitter 0.
    tstJitterState s{c.previous, 0, c.quality};
    EXPECT_EQ(NsJitterFilterLQSource(c.offset, kFactor, kMaxDrift, &s), c.good) << c.what;
    EXPECT_EQ(s.byQuality, c.qualityAfter) << c.what;
    EXPECT_EQ(s.lJitterNs, c.jitter) << c.what;
    // The new offset becomes the previous one even when it is rejected.
    EXPECT_EQ(s.lPrevOffsetNs, c.offset) << c.what;
  }
}

// Here the limit is t = 2000 ns itself, and a jump of exactly t is rejected. Good samples add 3,
// capped at 105 (103 gives 105), and rejections leave the quality alone. The whole-second case
// gives -999999400 + 1e9 = 600 ns.
TEST(ClockFilterTest, HighQualitySource) {
  const FilterCase cases[] = {
      {"within t", 100, 1100, 10, 1, 13, -1000},
      {"just at t is an outlier", 0, 2000, 10, 0, 10, -2000},
      {"outlier leaves the quality", 0, -5000000, 50, 0, 50, 5000000},
      {"a whole second off is good", -499999500, 499999900, 103, 1, 105, 600},
  };
  for (const FilterCase& c : cases) {
    tstJitterState s{c.previous, 0, c.quality};
    EXPECT_EQ(NsJitterFilterHQSource(c.offset, kFactor, kMaxDrift, 2, &s), c.good) << c.what;
    EXPECT_EQ(s.byQuality, c.qualityAfter) << c.what;
    EXPECT_EQ(s.lJitterNs, c.jitter) << c.what;
  }
  // The external source rises by 10.
  tstJitterState s{0, 0, 90};
  EXPECT_EQ(NsJitterFilterHQSource(0, kFactor, kMaxDrift, 4, &s), 1);
  EXPECT_EQ(s.byQuality, 100);
}

// For masks of n low bits the quality is 29 + 12 x (n - 1): 0x01 gives 29, 0x0F gives 65, 0x3F
// gives 89 and 0x7F gives 101. 0xFF also gives 101, and 0x00 gives 1.
TEST(ClockFilterTest, QualityFromReach) {
  const struct {
    uint8_t reach;
    uint8_t quality;
  } cases[] = {{0xFF, 101}, {0x01, 29}, {0x00, 1}, {0x0F, 65}, {0x7F, 101}, {0x3F, 89}};
  for (const auto& c : cases) EXPECT_EQ(QualityFromReach(c.reach), c.quality) << int{c.reach};
}

// The counter is shared by every call below, so the passes count across them.
TEST(ClockFilterTest, QualityDecay) {
  uint32_t counter = 0;
  EXPECT_EQ(DecayQuality(50, 2, 11, 0, &counter), 49);
  EXPECT_EQ(DecayQuality(0, 1, 11, 0, &counter), 0);
  // External source: by 10 every 11th pass, to 0 below 11.
  uint8_t quality = 60;
  // With source 4, ten passes leave 60 unchanged and the eleventh takes off 10.
  for (int pass = 0; pass < 10; ++pass) quality = DecayQuality(quality, 4, 11, 0, &counter);
  EXPECT_EQ(quality, 60);
  EXPECT_EQ(DecayQuality(quality, 4, 11, 0, &counter), 50);
  // Setting the counter to 10 makes the next call the eleventh pass; a quality of 10 then drops to
  // 0 instead of 0 minus 10.
  counter = 10;
  EXPECT_EQ(DecayQuality(10, 4, 11, 0, &counter), 0);
  // While slewing: every 16th pass, to 0 when it wraps above 120.
  counter = 15;
  EXPECT_EQ(DecayQuality(5, 4, 16, 120, &counter), 0);
  counter = 15;
  EXPECT_EQ(DecayQuality(15, 4, 16, 120, &counter), 5);
}

}  // namespace
