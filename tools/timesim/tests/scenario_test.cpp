// The scenario reader: a full file, the defaults, and each kind of bad line
// refused with its line number.
#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <sstream>
#include <string>

#include "sim/clock/fine_ns.h"
#include "sim/clock/osc_presets.h"
#include "tools/timesim/scenario.h"
#include "tools/timesim/scenario_values.h"

namespace timesim {
namespace {

constexpr int64_t kSec = 1000000000;

// Covers one line of each keyword, plus a comment after a value and a blank line. The values are
// checked as they are stored.
TEST(ScenarioTest, ReadsEveryKindOfLine) {
  const std::string text =
      "# holdover\n"
      "duration 6h   # a comment after a value\n"
      "seed 42\n"
      "\n"
      "start 2027-06-30T23:00:00Z\n"
      "offset -2.5ms\n"
      "oscillator custom base=-12.5 dpv=40 neutral=1.65 wander=0.2 aging=0.05 type=1 seed=9\n"
      "receiver gps jitter 50ns delay 1us sats 4 leap suppress\n"
      "outage 2h 4h\n"
      "leap 2027-07-01T00:00:00Z +1\n"
      "manual 90m +1500ms\n"
      "manual 3h -2s\n"
      "set CatchUp 50000\n"
      "set SourceOffset_ns -300\n";
  Scenario s;
  std::string error;
  ASSERT_TRUE(ParseScenario(text, &s, &error)) << error;
  // 6h is 21600 s.
  EXPECT_EQ(s.duration_ns, 6 * 3600 * kSec);
  EXPECT_EQ(s.seed, 42u);
  // The start is 23:00; the leap at 1814400000 is 3600 s later, the following midnight.
  EXPECT_EQ(s.start_utc_ns, int64_t{1814396400} * kSec);
  EXPECT_EQ(s.offset_ns, -2500000);
  EXPECT_EQ(s.oscillator.base, -12500000000);
  EXPECT_EQ(s.oscillator.per_volt, 40 * sim::kFreqPerPpb);
  EXPECT_EQ(s.oscillator.neutral_uv, 1650000);
  EXPECT_EQ(s.oscillator.wander, 200000000);
  EXPECT_EQ(s.oscillator.aging_per_day, 50000000);
  EXPECT_EQ(s.oscillator.type, 1u);
  EXPECT_EQ(s.oscillator.seed, 9u);
  EXPECT_EQ(s.receiver, sim::ReceiverType::kGps);
  EXPECT_EQ(s.jitter_ns, 50);
  EXPECT_EQ(s.delay_ns, 1000);
  EXPECT_EQ(s.satellites, 4);
  EXPECT_EQ(s.leap_fault, sim::LeapFault::kSuppress);
  ASSERT_EQ(s.outages.size(), 1u);
  EXPECT_EQ(s.outages[0].from_ns, 2 * 3600 * kSec);
  EXPECT_EQ(s.outages[0].to_ns, 4 * 3600 * kSec);
  ASSERT_EQ(s.leaps.size(), 1u);
  EXPECT_EQ(s.leaps[0].utc_s, 1814400000);
  EXPECT_EQ(s.leaps[0].direction, 1);
  ASSERT_EQ(s.manuals.size(), 2u);
  // 90m is 5400 s, stored as nanoseconds from the start.
  EXPECT_EQ(s.manuals[0].at_ns, 5400 * kSec);
  EXPECT_EQ(s.manuals[0].diff_ns, 1500000000);
  EXPECT_EQ(s.manuals[1].diff_ns, -2 * kSec);
  // A name never set returns the default given, as MaxStratum shows.
  EXPECT_EQ(SettingOr(s, "CatchUp", 0), 50000);
  EXPECT_EQ(SettingOr(s, "SourceOffset_ns", 0), -300);
  EXPECT_EQ(SettingOr(s, "MaxStratum", 16), 16);
}

TEST(ScenarioTest, AnEmptyFileGivesTheDefaults) {
  Scenario s;
  std::string error;
  ASSERT_TRUE(ParseScenario("", &s, &error)) << error;
  EXPECT_EQ(s.receiver, sim::ReceiverType::kDcf77);
  EXPECT_EQ(s.oscillator_name, "tcxo");
  EXPECT_EQ(s.oscillator.base, sim::FindOscPreset("tcxo")->model.base);
  // The wander follows the scenario's seed unless the oscillator names one.
  EXPECT_EQ(s.oscillator.seed, 1u);
  // The same Scenario is reused. The second parse starts from the defaults again and takes its
  // seed for the wander.
  ASSERT_TRUE(ParseScenario("seed 5\noscillator ocxo\n", &s, &error)) << error;
  EXPECT_EQ(s.oscillator.seed, 5u);
  EXPECT_EQ(s.oscillator.type, 1u);
}

// Every file ending in ".scn" must parse, and at least six must be found.
TEST(ScenarioTest, EveryShippedScenarioReads) {
  DIR* dir = opendir(TIMESIM_SCENARIO_DIR);
  ASSERT_NE(dir, nullptr);
  int read = 0;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    // Names shorter than five characters, such as "." and "..", are skipped before the suffix
    // compare.
    if (name.size() < 5 || name.compare(name.size() - 4, 4, ".scn") != 0) continue;
    std::ifstream in(std::string(TIMESIM_SCENARIO_DIR) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    Scenario s;
    std::string error;
    EXPECT_TRUE(ParseScenario(text.str(), &s, &error)) << name << ": " << error;
    ++read;
  }
  closedir(dir);
  EXPECT_GE(read, 6);
}

struct BadCase {
  const char* text;
  const char* error;
};

// Test names show the expected message.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.error; }

class ScenarioErrorTest : public ::testing::TestWithParam<BadCase> {};

// The seed is set to 77 first, so the last check proves that a refused parse writes nothing into
// the scenario.
TEST_P(ScenarioErrorTest, RefusedWithTheLineNumber) {
  Scenario s;
  s.seed = 77;
  std::string error;
  EXPECT_FALSE(ParseScenario(GetParam().text, &s, &error));
  EXPECT_EQ(error, GetParam().error);
  EXPECT_EQ(s.seed, 77u) << "a refused file leaves the scenario alone";
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ScenarioErrorTest,
    ::testing::Values(
        BadCase{"seed 1\nspeed 3\n", "line 2: unknown keyword 'speed'"},
        BadCase{"duration 10\n", "line 1: duration must be a span from 1s to 31d"},
        BadCase{"duration 0.5s\n", "line 1: duration must be a span from 1s to 31d"},
        BadCase{"duration 32d\n", "line 1: duration must be a span from 1s to 31d"},
        BadCase{"duration 1h\nduration 2h\n", "line 2: 'duration' given twice"},
        BadCase{"duration\n", "line 1: 'duration' takes 1 value(s)"},
        BadCase{"seed -1\n", "line 1: seed must be 0..4294967295"},
        BadCase{"seed 4294967296\n", "line 1: seed must be 0..4294967295"},
        BadCase{"\n\nstart 2027-02-29T00:00:00Z\n", "line 3: start must be a UTC instant YYYY-MM-DDTHH:MM:SSZ"},
        BadCase{"start 2027-03-10 12:00:00\n", "line 1: 'start' takes 1 value(s)"},
        BadCase{"offset 100\n", "line 1: offset must be a span of at most a day"},
        BadCase{"offset 2d\n", "line 1: offset must be a span of at most a day"},
        BadCase{"oscillator rubidium\n", "line 1: unknown oscillator 'rubidium'"},
        BadCase{"oscillator ocxo base=1\n", "line 1: a preset oscillator takes no parameters"},
        BadCase{"oscillator custom base=nan\n", "line 1: bad number for base"},
        BadCase{"oscillator custom neutral=4\n", "line 1: neutral must be 0..3.3 V"},
        BadCase{"oscillator custom spin=1\n", "line 1: unknown oscillator parameter 'spin'"},
        BadCase{"oscillator custom base\n", "line 1: oscillator parameter 'base' is not key=value"},
        BadCase{"receiver ntp\n", "line 1: receiver needs dcf77, gps or none"},
        BadCase{"receiver manual\n", "line 1: receiver needs dcf77, gps or none"},
        BadCase{"receiver gps jitter\n", "line 1: receiver option 'jitter' needs a value"},
        BadCase{"receiver gps jitter -5ns\n", "line 1: jitter must be a span of 0 to 400ms"},
        BadCase{"receiver gps delay 1s\n", "line 1: delay must be a span of 0 to 400ms"},
        BadCase{"receiver gps colour red\n", "line 1: unknown receiver option 'colour'"},
        BadCase{"receiver gps leap maybe\n", "line 1: leap must be normal, announce or suppress"},
        BadCase{"outage 4h 2h\n", "line 1: outage needs two spans from the start, the first before the second"},
        BadCase{"outage 1h 2h\noutage 3h 4h\n", "line 2: only one outage per run"},
        BadCase{"leap 2027-07-01T00:00:01Z +1\n", "line 1: leap needs a UTC midnight"},
        BadCase{"leap 2027-07-01T00:00:00Z 2\n", "line 1: leap direction must be +1 or -1"},
        BadCase{"manual 1h 0.5ms\n", "line 1: manual difference must be whole milliseconds, at most 2000000s"},
        BadCase{"set Colour 3\n", "line 1: unknown time setting 'Colour'"},
        BadCase{"set CatchUp many\n", "line 1: value of CatchUp must be a 32-bit integer"},
        BadCase{"set CatchUp 1\nset CatchUp 2\n", "line 2: CatchUp set twice"},
        BadCase{"duration 1h\noutage 30m 2h\n", "line 0: an outage ends after the run"},
        BadCase{"duration 1h\nmanual 1h +1s\n", "line 0: a manual setting comes after the run"},
        BadCase{"start 2027-07-01T00:00:00Z\nleap 2027-07-01T00:00:00Z +1\n",
                "line 0: a leap second lies before the start"}));

TEST(ScenarioTest, ANulByteIsRefused) {
  Scenario s;
  std::string error;
  EXPECT_FALSE(ParseScenario(std::string("seed 1\n\0seed 2\n", 15), &s, &error));
  EXPECT_EQ(error, "line 2: not a text line");
}

struct SpanCase {
  const char* text;
  bool ok;
  int64_t ns;
};

void PrintTo(const SpanCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class SpanTest : public ::testing::TestWithParam<SpanCase> {};

// ns starts at -1 and is compared only for accepted cases.
TEST_P(SpanTest, ReadsUnitsAndSigns) {
  int64_t ns = -1;
  EXPECT_EQ(ParseSpan(GetParam().text, &ns), GetParam().ok) << GetParam().text;
  if (GetParam().ok) {
    EXPECT_EQ(ns, GetParam().ns) << GetParam().text;
  }
}

// "1e3ms" gives 1000 * 1e6 = 1 s. "infs" reaches ParseDecimal as "inf", which is not finite.
// "0x10s" fails on its hex letter. "1001d" is over 1000 days. "5" has no unit, and "ms" leaves no
// number before the unit.
INSTANTIATE_TEST_SUITE_P(Units, SpanTest,
                         ::testing::Values(SpanCase{"0", true, 0}, SpanCase{"5ns", true, 5},
                                           SpanCase{"20us", true, 20000}, SpanCase{"+100ms", true, 100000000},
                                           SpanCase{"-2.5s", true, -2500000000}, SpanCase{"90m", true, 5400 * kSec},
                                           SpanCase{"2h", true, 7200 * kSec}, SpanCase{"1d", true, 86400 * kSec},
                                           SpanCase{"1e3ms", true, kSec}, SpanCase{"ms", false, 0},
                                           SpanCase{"5", false, 0}, SpanCase{"infs", false, 0},
                                           SpanCase{"0x10s", false, 0}, SpanCase{"1001d", false, 0},
                                           SpanCase{"5 s", false, 0}, SpanCase{"", false, 0}));

}  // namespace
}  // namespace timesim
