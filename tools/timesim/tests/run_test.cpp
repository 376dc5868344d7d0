// Short end-to-end runs of the real time threads in virtual time: ten
// minutes of GPS with an OCXO starting 100 ms ahead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "sim/clock/clock_state.h"
#include "sim/clock/fine_ns.h"
#include "tools/timesim/scenario.h"
#include "tools/timesim/series.h"
#include "tools/timesim/sim_run.h"

namespace timesim {
namespace {

constexpr int64_t kSec = 1000000000;

// The GPS marks scatter by 20 ns RMS (at most six times that); between two
// samples an OCXO 20 ppb off drifts 40 ns; the phase is counted in 25 ns
// ticks. 1 us leaves room for all of it, while a correction of the wrong
// sign or none at all leaves the offset tens of us off within minutes.
constexpr int64_t kSettledBoundNs = 1000;
constexpr int64_t kSettledFrom = 300;  // s: the first samples, their checks and the step are over

constexpr const char* kScenario =
    "duration 10m\n"
    "seed 7\n"
    "start 2027-03-10T12:00:00Z\n"
    "offset +100ms\n"
    "oscillator ocxo\n"
    "receiver gps jitter 20ns\n";

struct Outcome {
  RunResult result;
  std::string csv;
};

Outcome RunText(const std::string& text) {
  Scenario scenario;
  std::string error;
  EXPECT_TRUE(ParseScenario(text, &scenario, &error)) << error;
  std::ostringstream csv;
  RunOptions options;
  options.csv = &csv;
  Outcome run;
  EXPECT_TRUE(RunScenario(scenario, options, &run.result, &error)) << error;
  run.csv = csv.str();
  return run;
}

TEST(RunTest, GpsRunStepsToTheRightSecondAndSettles) {
  const Outcome run = RunText(kScenario);
  const std::vector<Sample>& samples = run.result.samples;
  ASSERT_EQ(samples.size(), 600u);
  EXPECT_EQ(samples.front().offset_ns, 100000000);
  EXPECT_EQ(samples.front().utc_ns, int64_t{1804680000} * kSec);
  EXPECT_EQ(samples.back().utc_ns, (int64_t{1804680000} + 599) * kSec);
  for (size_t t = kSettledFrom; t < samples.size(); ++t) {
    ASSERT_LT(std::llabs(samples[t].offset_ns), kSettledBoundNs) << "second " << t;
  }
  const Summary summary = Summarise(samples, run.result.host_seconds);
  EXPECT_GE(summary.synchronised_s, 0);
  EXPECT_LT(summary.synchronised_s, kSettledFrom);
  EXPECT_EQ(samples.back().stratum, 1);
}

TEST(RunTest, TheSameSeedGivesTheSameCsvAnotherSeedAnother) {
  const Outcome first = RunText(kScenario);
  const Outcome second = RunText(kScenario);
  EXPECT_EQ(first.csv.size(), second.csv.size());
  EXPECT_TRUE(first.csv == second.csv);
  std::string other = kScenario;
  other.replace(other.find("seed 7"), 6, "seed 8");
  EXPECT_FALSE(RunText(other).csv == first.csv);
}

TEST(RunTest, TheManualSettingMovesTheDevice) {
  const Outcome run = RunText(std::string(kScenario) + "manual 5m +2s\n");
  const std::vector<Sample>& samples = run.result.samples;
  ASSERT_EQ(samples.size(), 600u);
  // Before the request the device is on time; one to a few seconds later it has moved by 2 s.
  EXPECT_LT(std::llabs(samples[299].offset_ns), kSettledBoundNs);
  bool moved = false;
  for (size_t t = 300; t < 310; ++t) moved = moved || std::llabs(samples[t].offset_ns - 2 * kSec) < 1000000;
  EXPECT_TRUE(moved);
}

// A wait for the last nanoseconds of a fast device clock takes true time:
// under virtual time a wait of none would be repeated for ever.
TEST(VirtualWaitTest, ALastNanosecondStillTakesTrueTime) {
  sim::ClockParams fast;
  fast.set_freq = 500 * sim::kFreqPerPpb;
  EXPECT_EQ(sim::TrueSpanOf(fast, 1), 1);
  EXPECT_GE(sim::TrueSpanOf(fast, 1000000000), 999999500);
  EXPECT_EQ(sim::TrueSpanOf(fast, 0), 0);
}

}  // namespace
}  // namespace timesim
