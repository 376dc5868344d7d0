// The parts of the device clock's frequency error: the time base's adjust
// interval (sign, rate, enable switch), the oscillator's control voltage,
// its wander, and the rebase at every change that keeps the phase.
#include <gtest/gtest.h>

#include <cstdint>

#include "sim/board/driver_devices.h"
#include "sim/board/fpga.h"
#include "sim/clock/clock_state.h"
#include "sim/clock/osc_presets.h"
#include "sim/clock/sim_clock.h"
#include "sim/clock/wander.h"
#include "sim/testing/sim_root.h"

namespace sim {
namespace {

constexpr int64_t kSec = kNsPerSec;
// Sum of 64 knots of the wander of seed 1 (20 ppb) from knot 27000000.
constexpr int64_t kWanderSumSeed1 = 3975773685885;

// The interval counts the time base's own nanoseconds: each second of device
// time holds 1e9 / interval ns of adjustment, which is what the clock
// discipline programs for a second (a 50 ms catch-up second is 50 ms, not
// 52.6 ms as it would be with the interval counted in true time).
TEST(ClockPartsTest, AdjustIntervalGainsOrLosesOneNsPerIntervalOfDeviceTime) {
  struct Case {
    uint32_t reg;
    bool enabled;
    int64_t true_span;    // ns of true time ...
    int64_t device_span;  // ... that the device counts
  } const kCases[] = {
      {0x80000000u | 1000u, true, 9990000000, 10 * kSec},   // gains 10 ms in 10 device seconds
      {1000u, true, 10010000000, 10 * kSec},                // loses 10 ms
      {0x80000000u | 20u, true, 9500000000, 10 * kSec},     // 50 ms per device second
      {20u, true, 10500000000, 10 * kSec},                  // -50 ms per device second
      {4u, true, 12500000000, 10 * kSec},                   // -250 ms per device second
      {0x80000000u | 1u, true, 5 * kSec, 10 * kSec},        // the fastest: twice the pace
      {0x80000000u | 1000u, false, 10 * kSec, 10 * kSec},   // the time base is off
      {0u, true, 10 * kSec, 10 * kSec},                     // no adjustment
      {0x80000000u, true, 10 * kSec, 10 * kSec},
  };
  for (const Case& c : kCases) {
    ClockParams params;
    params.adjust_interval = static_cast<int32_t>(c.reg);
    params.time_base_enabled = c.enabled ? 1 : 0;
    // The frequency is a whole number of 1e-18 units: at most a ns off.
    EXPECT_NEAR(static_cast<double>(DeviceTimeAt(params, c.true_span)), static_cast<double>(c.device_span), 1.0)
        << std::hex << c.reg;
  }
}

TEST(ClockPartsTest, ControlVoltageMovesTheOscillator) {
  OscModel model;
  model.base = 100 * kFreqPerPpb;
  model.per_volt = 2000 * kFreqPerPpb;
  model.neutral_uv = 1650000;
  struct Case {
    uint16_t word;
    int32_t microvolts;
    int64_t error;
  } const kCases[] = {
      {0, 0, (100 - 3300) * kFreqPerPpb},
      {32768, 1650000, 100 * kFreqPerPpb},
      {39718, 1999960, 100 * kFreqPerPpb + int64_t{2000} * (1999960 - 1650000) * 1000},
      {65535, 3299949, 100 * kFreqPerPpb + int64_t{2000} * (3299949 - 1650000) * 1000},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(ControlMicrovolts(c.word), c.microvolts) << c.word;
    EXPECT_EQ(OscSteadyError(model, c.word), c.error) << c.word;
  }
}

TEST(ClockPartsTest, WanderIsAFunctionOfSeedAndTime) {
  const int64_t amplitude = 20 * kFreqPerPpb;
  // Fixed values: the same in every process, on 32-bit and on 64-bit builds.
  EXPECT_EQ(WanderAtKnot(1, amplitude, 0), WanderAtKnot(1, amplitude, 0));
  int64_t sum = 0;
  for (int64_t knot = 27000000; knot < 27000000 + 64; ++knot) sum += WanderAtKnot(1, amplitude, knot);
  EXPECT_EQ(sum, kWanderSumSeed1);
  EXPECT_NE(WanderAtKnot(2, amplitude, 27000000), WanderAtKnot(1, amplitude, 27000000));
  // Linear between knots; bounded by the sum of the octaves' amplitudes.
  int64_t t = 27000000 * kWanderKnotNs;
  EXPECT_EQ(WanderAt(1, amplitude, t), WanderAtKnot(1, amplitude, 27000000));
  int64_t mid = WanderAt(1, amplitude, t + kWanderKnotNs / 2);
  int64_t a = WanderAtKnot(1, amplitude, 27000000), b = WanderAtKnot(1, amplitude, 27000001);
  EXPECT_EQ(mid, a + FloorDiv(b - a, 2));
  for (int64_t knot = 0; knot < 5000; knot += 7) {
    EXPECT_LT(std::llabs(WanderAtKnot(9, amplitude, knot)), 12 * amplitude);
  }
  // The phase over a span is the integral of the line: two knots' mean.
  FineNs phase = WanderPhase(1, amplitude, t, t + kWanderKnotNs);
  EXPECT_EQ(phase.ns, MulDiv((a + b) / 2, kWanderKnotNs, kFreqOne));
}

// Rebasing at any instant leaves the device time where it was, with every
// part of the error at work; rebased every second for an hour it ends where
// the clock left alone ends, to the nanosecond.
TEST(ClockPartsTest, RebaseKeepsThePhase) {
  ClockParams params;
  params.ref_true_ns = 1790000000 * kSec;
  params.ref_dev_ns = params.ref_true_ns + 12345;
  params.set_freq = 7 * kFreqPerPpb + 1;
  params.adjust_interval = static_cast<int32_t>(0x80000000u | 333333u);
  params.time_base_enabled = 1;
  params.osc_word = 40000;
  params.osc = FindOscPreset("tcxo")->model;
  params.osc.aging_origin_ns = params.ref_true_ns - 100 * 86400 * kSec;
  params.slew_ns = 300000;
  ClockParams stepped = params;
  const int64_t end = params.ref_true_ns + 3600 * kSec;
  for (int64_t t = params.ref_true_ns + kSec + 17; t < end; t += kSec) {
    ClockParams moved = Rebase(stepped, t);
    ASSERT_EQ(DeviceTimeAt(moved, t), DeviceTimeAt(stepped, t)) << t;
    stepped = moved;
  }
  EXPECT_LE(std::llabs(DeviceTimeAt(stepped, end) - DeviceTimeAt(params, end)), 1);
  // Before the reference: the same line backwards (without the slew, which
  // only runs forwards).
  ClockParams calm = params;
  calm.slew_ns = 0;
  int64_t back = calm.ref_true_ns - 1000 * kSec;
  EXPECT_LE(std::llabs(DeviceTimeAt(Rebase(calm, back), calm.ref_true_ns) - calm.ref_dev_ns), 1);
}

// The board's registers and the time base switch reach the clock, which is
// rebased at each change.
class ClockInputsTest : public SimRootTest {
 protected:
  void SetUp() override {
    SimRootTest::SetUp();
    SimClock clock(board());
    clock.SetOscillator(FindOscPreset("ideal")->model);
    clock.SetOffsetFromTrue(0);
  }
  void WriteInterval(uint32_t value) {
    uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                        static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    ASSERT_EQ(SetFpgaRegisters(board(), kFpgaAdjustIntervalRegister, bytes, 4), 0);
  }
};

TEST_F(ClockInputsTest, AdjustIntervalActsWhileTheTimeBaseIsEnabled) {
  SimClock clock(board());
  WriteInterval(0x80000000u | 1000u);
  EXPECT_EQ(clock.Read().frequency.time_base, 0);
  ASSERT_EQ(SwitchTimeBase(board(), 1), 0);
  ClockReading reading = clock.Read();
  EXPECT_EQ(reading.frequency.time_base, kFreqOne / 999);
  EXPECT_EQ(reading.params.adjust_interval, static_cast<int32_t>(0x80000000u | 1000u));
  int64_t before = reading.params.ref_dev_ns;
  WriteInterval(1000u);
  reading = clock.Read();
  EXPECT_EQ(reading.frequency.time_base, -kFreqOne / 1001);
  EXPECT_GT(reading.params.ref_dev_ns, before);  // rebased: the gain so far is kept
  ASSERT_EQ(SwitchTimeBase(board(), 0), 0);
  EXPECT_EQ(clock.Read().frequency.time_base, 0);
}

TEST_F(ClockInputsTest, OscillatorWordReachesTheClock) {
  SimClock clock(board());
  clock.SetOscillator(FindOscPreset("ocxo")->model);
  const uint8_t word[2] = {0x26, 0x9B};  // 39718: 2.0 V
  ASSERT_EQ(SetFpgaRegisters(board(), kFpgaOscillatorRegister, word, 2), 0);
  ClockReading reading = clock.Read();
  EXPECT_EQ(reading.params.osc_word, 39718);
  const OscModel& m = reading.params.osc;
  EXPECT_EQ(OscSteadyError(m, 39718),
            m.base + MulDiv(m.per_volt, ControlMicrovolts(39718) - m.neutral_uv, 1000000));
  ResetFpgaRegisters(board());
  EXPECT_EQ(clock.Read().params.osc_word, 0);
}

}  // namespace
}  // namespace sim
