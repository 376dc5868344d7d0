// The FPGA's second-aligned outputs: what it emits at each second mark of the
// device clock, worked out when registers are written or read, the clock
// changes or the record is read.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "sim/board/fpga.h"
#include "sim/board/fpga_image.h"
#include "sim/board/fpga_outputs.h"
#include "sim/board/gpio.h"
#include "sim/clock/osc_presets.h"
#include "sim/clock/sim_clock.h"
#include "sim/tests/board/fpga_output_fixture.h"
#include "sim/world/virtual_time.h"
#include "sim/world/world.h"
#include "sim/world/world_binding.h"

namespace sim {
namespace {

constexpr int64_t kSec = kNsPerSec;
constexpr int64_t kMs = 1000000;
constexpr int64_t kStart = int64_t{1806195480} * kSec;  // true time: 2027-03-28T00:58:00Z
constexpr int64_t kDeviceAhead = 250 * kMs;               // device clock - true time
constexpr int64_t kFirst = 1806195480;                    // device second at the start

class FpgaOutputsTest : public FpgaOutputFixture {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    StartDevice(kStart, [](SimClock& clock) { clock.SetOffsetFromTrue(kDeviceAhead); });
  }

  // Lets true time run until the device clock reads kFirst + seconds.
  void DeviceAt(double seconds) {
    const int64_t target = kFirst * kSec + static_cast<int64_t>(seconds * 1e9);
    const int64_t now = SimClock(board()).NowNs();
    ASSERT_GE(target, now);
    SleepTrue(target - now);
  }
  // Programs every output for the next mark as the daemon does.
  void Program(uint16_t main_ms, uint16_t optical_ms, uint16_t tc1_ms, uint16_t position_ms) {
    Write(kFpgaMainDcfRegister, main_ms, 2);
    Write(kFpgaOpticalDcfRegister, optical_ms, 2);
    Write(kFpgaTc1LengthRegister, tc1_ms, 2);
    Write(kFpgaTc1PositionRegister, position_ms, 2);
  }
  uint16_t ReadRegister16(uint16_t reg) {
    std::vector<uint8_t> out;
    EXPECT_EQ(I2cRead(*bus_, kFpgaAddress, {static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg)}, 2, &out), 2);
    return static_cast<uint16_t>(out[0] | out[1] << 8);
  }
  std::vector<int64_t> Seconds(FpgaOutput output) {
    std::vector<int64_t> seconds;
    for (const PulseMark& mark : RecordedPulses(board(), output)) seconds.push_back(mark.device_s - kFirst);
    return seconds;
  }
  std::vector<int> Lengths(FpgaOutput output) {
    std::vector<int> lengths;
    for (const PulseMark& mark : RecordedPulses(board(), output)) lengths.push_back(mark.length_ms);
    return lengths;
  }

};

TEST_F(FpgaOutputsTest, EachMarkEmitsWhatWasProgrammedOnceThenNothing) {
  DeviceAt(0.5);
  Program(200, 100, 150, 980);
  Write(kFpgaTc1DividerRegister, 20000, 4);
  Write(kFpgaTc1ModeRegister, kFpgaTc1FrequencyBit, 1);
  DeviceAt(3.5);  // marks 1, 2 and 3, nothing written after the first
  const std::vector<PulseMark> main = RecordedPulses(board(), FpgaOutput::kMain);
  ASSERT_EQ(main.size(), 3u);
  const PulseMark tc1 = RecordedPulses(board(), FpgaOutput::kTimeChannel1).front();
  EXPECT_EQ(main[0].device_s, kFirst + 1);
  // The world's time of the mark: the device clock is kDeviceAhead ahead of
  // true time, and the world unplaced (true time is its UTC).
  EXPECT_EQ(main[0].world_ns, (kFirst + 1) * kSec - kDeviceAhead + WorldPlacement());
  EXPECT_EQ(main[0].length_ms, 200);
  EXPECT_EQ(RecordedPulses(board(), FpgaOutput::kOptical).front().length_ms, 100);
  EXPECT_EQ(tc1.length_ms, 150);
  EXPECT_EQ(tc1.position_ms, 980);
  EXPECT_TRUE(tc1.frequency_on);
  EXPECT_EQ(tc1.divider, 20000u);
  // One shot: later marks carry no pulse; position and frequency output stay.
  EXPECT_EQ(Lengths(FpgaOutput::kMain), (std::vector<int>{200, 0, 0}));
  EXPECT_EQ(Lengths(FpgaOutput::kOptical), (std::vector<int>{100, 0, 0}));
  EXPECT_EQ(Lengths(FpgaOutput::kTimeChannel1), (std::vector<int>{150, 0, 0}));
  const PulseMark tc1_last = RecordedPulses(board(), FpgaOutput::kTimeChannel1).back();
  EXPECT_EQ(tc1_last.position_ms, 980);
  EXPECT_TRUE(tc1_last.frequency_on);
  EXPECT_EQ(ReadRegister16(kFpgaMainDcfRegister), 0);  // the mark took it
  EXPECT_EQ(ReadRegister16(kFpgaTc1PositionRegister), 980);
}

// The record is worked out late (at the next access), but a write after a mark
// does not reach back to it.
TEST_F(FpgaOutputsTest, MarksBeforeAWriteKeepTheValuesInForceThen) {
  DeviceAt(0.5);
  Write(kFpgaMainDcfRegister, 100, 2);
  DeviceAt(1.02);  // mark 1 passed, nobody looked
  Write(kFpgaMainDcfRegister, 200, 2);
  DeviceAt(1.99);
  Write(kFpgaMainDcfRegister, 100, 2);  // a second write before the mark replaces it
  DeviceAt(2.0);                        // the mark itself
  Write(kFpgaMainDcfRegister, 200, 2);  // after mark 2: for mark 3
  DeviceAt(3.0 - 1e-9);
  EXPECT_EQ(Seconds(FpgaOutput::kMain), (std::vector<int64_t>{1, 2}));
  EXPECT_EQ(Lengths(FpgaOutput::kMain), (std::vector<int>{100, 100}));
  DeviceAt(3.0);
  EXPECT_EQ(Lengths(FpgaOutput::kMain), (std::vector<int>{100, 100, 200}));
}

TEST_F(FpgaOutputsTest, UnconfiguredFpgaEmitsNothing) {
  DeviceAt(0.5);
  Write(kFpgaMainDcfRegister, 200, 2);
  DeviceAt(1.5);
  UnconfigureFpga(board());
  DeviceAt(5.5);
  EXPECT_EQ(Seconds(FpgaOutput::kMain), (std::vector<int64_t>{1}));
  ConfigureFpga(board(), kDefaultFpgaVersion);
  DeviceAt(6.5);
  EXPECT_EQ(Seconds(FpgaOutput::kMain), (std::vector<int64_t>{1, 6}));
}

// The instant of a mark is the first nanosecond at which the device clock
// reads its second, whatever the clock's rate; checked for each rate while
// it is in force.
TEST_F(FpgaOutputsTest, MarksFollowAClockThatRunsOffRate) {
  SimClock clock(board());
  size_t checked = 0;
  auto check_new_marks = [&] {
    const std::vector<PulseMark> marks = RecordedPulses(board(), FpgaOutput::kMain);
    ASSERT_GT(marks.size(), checked + 8);
    for (size_t i = checked; i < marks.size(); ++i) {
      SCOPED_TRACE(i);
      const int64_t true_ns = marks[i].world_ns - WorldPlacement();
      EXPECT_GE(DeviceTimeAtTrue(board(), true_ns), marks[i].device_s * kSec);
      EXPECT_LT(DeviceTimeAtTrue(board(), true_ns - 1), marks[i].device_s * kSec);
      if (i > 0) {
        EXPECT_EQ(marks[i].device_s, marks[i - 1].device_s + 1);
      }
    }
    checked = marks.size();
  };
  for (int64_t ppb : {int64_t{30000000}, int64_t{-20000000}, int64_t{1234}}) {
    SCOPED_TRACE(ppb);
    clock.SetFrequencyPpb(ppb);
    SleepTrue(10 * kSec + 123456789);
    check_new_marks();
  }
  // An adjtime slew on top (500 ppm while it lasts).
  timeval slew{0, 700000};
  ASSERT_EQ(clock.AdjTime(&slew, nullptr), 0);
  SleepTrue(10 * kSec);
  check_new_marks();
}

struct StepCase {
  const char* name;
  double step_at;                // device second of the step
  double step_s;                 // the step
  double until;                  // device second read at the end
  std::vector<int64_t> seconds;  // the marks recorded, in order
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class FpgaStepTest : public FpgaOutputsTest, public ::testing::WithParamInterface<StepCase> {};

// A step emits no mark: forward the seconds jumped over get none, back the
// seconds read again get marks again at their new instants.
TEST_P(FpgaStepTest, StepsOfTheDeviceClock) {
  const StepCase& c = GetParam();
  DeviceAt(0.5);
  DeviceAt(c.step_at);
  SimClock(board()).Step(static_cast<int64_t>(c.step_s * 1e9));
  DeviceAt(c.until);
  EXPECT_EQ(Seconds(FpgaOutput::kMain), c.seconds);
  // Each instant once, in the order of the world.
  const std::vector<PulseMark> marks = RecordedPulses(board(), FpgaOutput::kMain);
  for (size_t i = 1; i < marks.size(); ++i) EXPECT_GT(marks[i].world_ns, marks[i - 1].world_ns);
}

INSTANTIATE_TEST_SUITE_P(Steps, FpgaStepTest,
                         ::testing::Values(StepCase{"forward", 2.5, 10.0, 13.5, {1, 2, 13}},
                                           StepCase{"forward_within_a_second", 2.2, 0.5, 3.5, {1, 2, 3}},
                                           StepCase{"forward_across_a_second", 2.8, 0.5, 3.5, {1, 2}},
                                           StepCase{"back", 3.5, -2.0, 3.5, {1, 2, 3, 2, 3}},
                                           StepCase{"back_across_a_second", 3.1, -0.3, 3.5, {1, 2, 3, 3}}),
                         [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

// The leap second as the device takes it: the step back one second after
// reaching 00:00:00 gives one mark for each second of the world.
TEST_F(FpgaOutputsTest, StepBackAtALeapSecondKeepsOneMarkPerWorldSecond) {
  DeviceAt(2.05);
  SimClock(board()).Step(-kSec);
  DeviceAt(4.5);
  const std::vector<PulseMark> marks = RecordedPulses(board(), FpgaOutput::kMain);
  ASSERT_EQ(marks.size(), 5u);
  for (size_t i = 1; i < marks.size(); ++i) EXPECT_EQ(marks[i].world_ns - marks[i - 1].world_ns, kSec);
}

TEST_F(FpgaOutputsTest, RingKeepsTheNewestMarks) {
  const int64_t marks = static_cast<int64_t>(kPulseRecordMarks) + 7;
  for (int64_t s = 0; s < marks; ++s) {
    DeviceAt(static_cast<double>(s) + 0.5);
    Write(kFpgaMainDcfRegister, static_cast<uint32_t>(s % 1000 + 1), 2);  // for mark s + 1
  }
  DeviceAt(static_cast<double>(marks) + 0.5);
  const std::vector<PulseMark> kept = RecordedPulses(board(), FpgaOutput::kMain);
  ASSERT_EQ(kept.size(), kPulseRecordMarks);
  for (size_t i = 0; i < kept.size(); ++i) {
    const int64_t second = marks - static_cast<int64_t>(kPulseRecordMarks) + 1 + static_cast<int64_t>(i);
    ASSERT_EQ(kept[i].device_s, kFirst + second) << i;
    ASSERT_EQ(kept[i].length_ms, (second - 1) % 1000 + 1) << i;
  }
  const std::vector<PulseMark> last = RecordedPulses(board(), FpgaOutput::kMain, 3);
  ASSERT_EQ(last.size(), 3u);
  EXPECT_EQ(last.back().device_s, kFirst + marks);
}

// A long time without any access: only what the ring keeps is worked out,
// the first mark after the last access taking the programmed pulse.
TEST_F(FpgaOutputsTest, LongSilenceKeepsTheRingsWorth) {
  DeviceAt(0.5);
  Write(kFpgaMainDcfRegister, 200, 2);
  DeviceAt(3 * 86400.0 + 0.5);
  const std::vector<PulseMark> kept = RecordedPulses(board(), FpgaOutput::kMain);
  ASSERT_EQ(kept.size(), kPulseRecordMarks);
  EXPECT_EQ(kept.back().device_s, kFirst + 3 * 86400);
  EXPECT_EQ(kept.front().device_s, kFirst + 3 * 86400 - static_cast<int64_t>(kPulseRecordMarks) + 1);
  for (const PulseMark& mark : kept) ASSERT_EQ(mark.length_ms, 0);
}

}  // namespace
}  // namespace sim
