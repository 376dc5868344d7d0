// The summary of a run on made-up series: the final stretch below a bound,
// RMS and maximum from then on, the first synchronised second.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tools/timesim/series.h"

namespace timesim {
namespace {

std::vector<Sample> Series(const std::vector<int64_t>& offsets) {
  std::vector<Sample> samples;
  for (size_t i = 0; i < offsets.size(); ++i) {
    Sample s;
    s.t_s = static_cast<int64_t>(i);
    s.offset_ns = offsets[i];
    samples.push_back(s);
  }
  return samples;
}

TEST(SeriesTest, SettlingIsTheFinalStretchBelowTheBound) {
  // Below 1 ms at second 1 but above again at second 3: settled from 4.
  const std::vector<Sample> samples = Series({100000000, 500000, 2000000, -1000000, 600, -800, 300, 400});
  const Settling ms = SettlingBelow(samples, 1000000);
  EXPECT_EQ(ms.at_s, 4);
  EXPECT_DOUBLE_EQ(ms.max_abs_ns, 800.0);
  EXPECT_DOUBLE_EQ(ms.rms_ns, std::sqrt((600.0 * 600 + 800.0 * 800 + 300.0 * 300 + 400.0 * 400) / 4));
  // |offset| equal to the bound is not below it.
  const Settling us = SettlingBelow(samples, 600);
  EXPECT_EQ(us.at_s, 6);
  EXPECT_DOUBLE_EQ(us.max_abs_ns, 400.0);
}

TEST(SeriesTest, NeverSettledWhenTheLastSampleIsAbove) {
  const Settling s = SettlingBelow(Series({10, 20, 5000}), 1000);
  EXPECT_EQ(s.at_s, -1);
  EXPECT_EQ(SettlingBelow({}, 1000).at_s, -1);
}

TEST(SeriesTest, SummaryOfARun) {
  std::vector<int64_t> offsets(4000, 100);
  offsets[0] = 50000000;
  offsets[1] = 2000;
  offsets[3999] = -300;
  std::vector<Sample> samples = Series(offsets);
  samples[10].synchronised = true;
  samples[11].synchronised = true;
  const Summary summary = Summarise(samples, 2.5);
  EXPECT_EQ(summary.samples, 4000);
  EXPECT_EQ(summary.below_1ms.at_s, 1);
  EXPECT_EQ(summary.below_1us.at_s, 2);
  EXPECT_DOUBLE_EQ(summary.below_1us.max_abs_ns, 300.0);
  EXPECT_EQ(summary.synchronised_s, 10);
  EXPECT_EQ(summary.final_offset_ns, -300);
  EXPECT_DOUBLE_EQ(summary.host_seconds, 2.5);
  // The last hour: seconds 400..3999, 3599 of 100 ns and one of 300 ns.
  EXPECT_NEAR(summary.rms_last_hour_ns, std::sqrt((3599 * 1e4 + 9e4) / 3600), 1e-9);
}

TEST(SeriesTest, NeverSynchronised) {
  EXPECT_EQ(Summarise(Series({1, 2}), 0).synchronised_s, -1);
}

TEST(SeriesTest, LargestOffsetInTheOutage) {
  const std::vector<Sample> samples = Series({9000, 10, -40, 30, 7000});
  // Seconds 1 to 3; the 9000 before and the 7000 after do not count.
  EXPECT_DOUBLE_EQ(Summarise(samples, 0, 1, 4).outage_max_abs_ns, 40.0);
  EXPECT_DOUBLE_EQ(Summarise(samples, 0).outage_max_abs_ns, -1.0);
  // An outage after the last sample (a run cut short) has no figure.
  EXPECT_DOUBLE_EQ(Summarise(samples, 0, 10, 20).outage_max_abs_ns, -1.0);
}

}  // namespace
}  // namespace timesim
