// Power supervision: the supply filter (priming sample, the 80 % .. 120 %
// window, samples out of range), reading and publishing the voltages, the
// power-fail inputs, the phases of the redundant supply test and its
// schedule, a test switched off in a phase, and a disabled test that never
// switches GPIO 83/84.
#include "daemon/core/power.h"

#include <gtest/gtest.h>

#include <string>

#include "daemon/core/tests/control_fixture.h"
#include "platform/io.h"
#include "shared_data/data_offsets.h"
#include "sim/board/driver_devices.h"
#include "sim/root/file_util.h"
#include "sim/board/gpio.h"

namespace {

constexpr double kStep = 0.45166015625 * 16 * 1.01;  // millivolts per raw step

// Gives the expected value after one accepted sample: the value moves 1/8 of the way toward the
// raw sample in millivolts. For example, from 12000 with raw 3288 the result is (84000 + 3288 *
// kStep) / 8.
float Filtered(float value, int raw) { return static_cast<float>((7.0 * value + raw * kStep) / 8.0); }

// FilterPowerSample keeps the last raw sample in prev. It moves the value only for a sample in
// 1..4094 that lies within 80..120 % of prev, with the window computed in integers, and a prev of
// 0 only primes. A sample outside the window still replaces prev; one outside 1..4094 leaves prev
// unchanged.
TEST(PowerFilter, SamplesMoveTheValueOnlyWithinTheWindowOfThePreviousOne) {
  struct Case {
    const char* what;
    int prev;
    int raw;
    bool moves;
    int prev_after;
  };
  const Case cases[] = {
      {"first sample primes only", 0, 3288, false, 3288},
      {"same value", 3288, 3288, true, 3288},
      {"80 % edge", 1000, 800, true, 800},
      {"120 % edge", 1000, 1200, true, 1200},
      {"below the window", 1000, 799, false, 799},
      {"above the window", 1000, 1201, false, 1201},
      {"window truncates", 1001, 800, true, 800},  // 1001 * 8 / 10 = 800
      {"zero is out of range", 1000, 0, false, 1000},
      {"4095 is out of range", 4000, 4095, false, 4000},
      {"4094 is in range", 4000, 4094, true, 4094},
      {"1 is in range", 1, 1, true, 1},
  };
  for (const Case& c : cases) {
    int prev = c.prev;
    float value = 12000.0f;
    FilterPowerSample(c.raw, &prev, &value);
    EXPECT_EQ(prev, c.prev_after) << c.what;
    EXPECT_FLOAT_EQ(value, c.moves ? Filtered(12000.0f, c.raw) : 12000.0f) << c.what;
  }
}

// The first sample only primes; the 199 steps of 1/8 after it bring the value within 1 mV of the
// input voltage.
TEST(PowerFilter, SteadyInputConvergesToItsVoltage) {
  int prev = 0;
  float value = 0.0f;
  for (int i = 0; i < 200; ++i) FilterPowerSample(3288, &prev, &value);
  EXPECT_NEAR(value, 3288 * kStep, 1.0);
}

TEST(PowerLimit, AtLeastOneSupplyAbove21Volts) {
  struct Case {
    float u1, u2;
    int result;
  };
  // CheckUBlow returns 0 once either supply is above 21000 and -1 otherwise, so exactly 21000 on
  // both fails. The globals are zeroed afterwards.
  for (const Case& c : {Case{24000, 0, 0}, Case{0, 21001, 0}, Case{21000, 21000, -1}, Case{0, 0, -1}}) {
    stPowerValues.fU1 = c.u1;
    stPowerValues.fU2 = c.u2;
    EXPECT_EQ(CheckUBlow(), c.result) << c.u1 << " " << c.u2;
  }
  stPowerValues.fU1 = 0;
  stPowerValues.fU2 = 0;
}

class PowerTest : public ctltest::ControlTest {
 protected:
  int Level(int pin) { return sim::GetGpio(board(), pin); }
  void SetSupplies(float u1, float u2) {
    values_.fU1 = u1;
    values_.fU2 = u2;
  }
  tstPowerValues values_;
};

// U1 comes from ADC 2 and U2 from ADC 0. The first read only primes both filters, so the values
// stay 0; the second moves each value one filter step up from 0. Publishing stores U1 as a float
// and both supplies as truncated whole millivolts.
TEST_F(PowerTest, ReadsU1FromAdc2AndU2FromAdc0) {
  ASSERT_EQ(sim::SetAdc(board(), 2, 3288), 0);
  ASSERT_EQ(sim::SetAdc(board(), 0, 2000), 0);
  tstPowerFilter filter;
  EXPECT_EQ(ReadPowerValues(&values_, &filter), 0);  // primes both
  EXPECT_EQ(values_.fU1.load(), 0.0f);
  EXPECT_EQ(ReadPowerValues(&values_, &filter), 0);
  EXPECT_FLOAT_EQ(values_.fU1.load(), Filtered(0.0f, 3288));
  EXPECT_FLOAT_EQ(values_.fU2.load(), Filtered(0.0f, 2000));

  CreateArea();
  FillPowerValues(&values_);
  float u1 = 0;
  int32_t u1_mv = 0;
  int32_t u2_mv = 0;
  poConfigData->GetConfigFloat(OFS_POWER_U1, &u1);
  poConfigData->GetConfigLong(OFS_POWER_U1_MV, &u1_mv);
  poConfigData->GetConfigLong(OFS_POWER_U2_MV, &u2_mv);
  EXPECT_FLOAT_EQ(u1, values_.fU1.load());
  EXPECT_EQ(u1_mv, static_cast<int32_t>(values_.fU1.load()));
  EXPECT_EQ(u2_mv, static_cast<int32_t>(values_.fU2.load()));
}

// The filter is primed beforehand, so the first read moves U1 before the missing adc0 makes it
// return -1. Once adc2 is gone too, U1 is no longer touched and keeps the 0 set just before.
TEST_F(PowerTest, UnreadableConverterEndsTheRead) {
  tstPowerFilter filter{3288, 2000};
  ASSERT_EQ(plat::Unlink("/dev/adc0"), 0);
  EXPECT_EQ(ReadPowerValues(&values_, &filter), -1);
  EXPECT_GT(values_.fU1.load(), 0.0f);  // U1 was read before
  ASSERT_EQ(plat::Unlink("/dev/adc2"), 0);
  SetSupplies(0, 0);
  EXPECT_EQ(ReadPowerValues(&values_, &filter), -1);
  EXPECT_EQ(values_.fU1.load(), 0.0f);
}

// Pins 58, 57, 56 and 59 belong to alarms 2, 5, 6 and 7 in that order. Each pass pulls one pin low
// and the others high, and exactly that pin's alarm is set. Raising the last low pin clears them
// all.
TEST_F(PowerTest, PowerFailInputsSetTheirAlarmsWhileLow) {
  const int pins[] = {58, 57, 56, 59};
  const int alarms[] = {2, 5, 6, 7};
  for (int i = 0; i < 4; ++i) {
    for (int pin : pins) ASSERT_EQ(sim::SetGpioLevel(board(), pin, pin == pins[i] ? 0 : 1), 0);
    CheckPowerFail();
    for (int j = 0; j < 4; ++j) EXPECT_EQ(IsAlarmSet(stAlarm, alarms[j]), i == j) << pins[i];
  }
  ASSERT_EQ(sim::SetGpioLevel(board(), 59, 1), 0);
  CheckPowerFail();
  for (int alarm : alarms) EXPECT_FALSE(IsAlarmSet(stAlarm, alarm));
}

// Phase 1 drives GPIO 84 low and moves to phase 2. Phase 2 keeps 84 low and 83 high for 21 waiting
// calls, then measures, raises 84 and moves on with 83 low. Phase 3 ends after 21 calls with 83
// high again and the phase back at 0. Good supplies set neither alarm 3 nor alarm 4.
TEST_F(PowerTest, GoodSuppliesSwitchU1ThenU2OffForTheirPhases) {
  SetSupplies(24000, 23000);
  int phase = 1;
  CheckRedundantPower(phase, values_);
  EXPECT_EQ(phase, 2);
  EXPECT_EQ(Level(84), 0);
  int calls = 0;
  while (phase == 2 && calls < 100) {
    EXPECT_EQ(Level(84), 0);
    EXPECT_EQ(Level(83), 1);
    CheckRedundantPower(phase, values_);
    ++calls;
  }
  EXPECT_EQ(calls, 22);  // 21 waiting calls, then the measurement
  EXPECT_EQ(Level(84), 1);
  calls = 0;
  while (phase == 3 && calls < 100) {
    EXPECT_EQ(Level(83), 0);
    CheckRedundantPower(phase, values_);
    ++calls;
  }
  EXPECT_EQ(calls, 21);
  EXPECT_EQ(phase, 0);
  EXPECT_EQ(Level(83), 1);
  EXPECT_FALSE(IsAlarmSet(stAlarm, 3));
  EXPECT_FALSE(IsAlarmSet(stAlarm, 4));
}

// Each case runs the whole test twice. The alarm is set after both runs, but the message is logged
// only once, since the second run is no new onset. The voltage is printed in volts with one
// decimal.
TEST_F(PowerTest, LowSupplySetsItsAlarmAndLogsOncePerOnset) {
  struct Case {
    float u1, u2;
    int alarm;
    const char* message;
  };
  const Case cases[] = {
      {20000, 24000, 3, "ERROR: CheckRedundantPower: Voltage 1 too low 20.0V"},
      {24000, 19500, 4, "ERROR: CheckRedundantPower: Voltage 2 too low 19.5V"},
  };
  for (const Case& c : cases) {
    SetSupplies(c.u1, c.u2);
    for (int test = 0; test < 2; ++test) {
      int phase = 1;
      for (int calls = 0; phase != 0 && calls < 100; ++calls) CheckRedundantPower(phase, values_);
      EXPECT_EQ(phase, 0);
      EXPECT_TRUE(IsAlarmSet(stAlarm, c.alarm)) << c.message;
    }
    EXPECT_EQ(ctltest::CountOf(Log(), c.message), 1) << c.message;
    // A low U1 skips the U2 phase: GPIO 83 stayed on.
    EXPECT_EQ(Level(83), 1);
  }
  // Good supplies clear both alarms.
  SetSupplies(24000, 24000);
  // One complete run with good supplies clears both alarms.
  int phase = 1;
  for (int calls = 0; phase != 0 && calls < 100; ++calls) CheckRedundantPower(phase, values_);
  EXPECT_FALSE(IsAlarmSet(stAlarm, 3));
  EXPECT_FALSE(IsAlarmSet(stAlarm, 4));
}

// Both lines are driven low first, so raising them is visibly the unknown phase's doing. The phase
// number is printed on stdout.
TEST_F(PowerTest, UnknownPhaseEndsTheTestWithBothSuppliesOn) {
  ASSERT_EQ(sim::SetGpioLevel(board(), 83, 0), 0);
  ASSERT_EQ(sim::SetGpioLevel(board(), 84, 0), 0);
  int phase = 7;
  testing::internal::CaptureStdout();
  CheckRedundantPower(phase, values_);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "CheckRedundantPower: error 7\n");
  EXPECT_EQ(phase, 0);
  EXPECT_EQ(Level(83), 1);
  EXPECT_EQ(Level(84), 1);
}

// Switched off in either phase, the test ends with both supplies on, and a
// test switched on again never has both supplies off at once.
TEST_F(PowerTest, TestSwitchedOffInAPhaseSwitchesBothSuppliesOn) {
  SetSupplies(24000, 24000);
  for (int cut_phase : {2, 3}) {
    SCOPED_TRACE(cut_phase);
    tstPowerTest test;
    // Passes run until the test reaches the phase to be cut; the second argument of SupervisePower
    // is the enable flag.
    for (int pass = 0; pass < 100 && test.nPhase != cut_phase; ++pass) SupervisePower(test, 1, values_);
    ASSERT_EQ(test.nPhase, cut_phase);
    ASSERT_EQ(Level(cut_phase == 2 ? 84 : 83), 0);

    SupervisePower(test, 0, values_);
    EXPECT_EQ(test.nPhase, 0);
    EXPECT_EQ(Level(83), 1);
    EXPECT_EQ(Level(84), 1);

    RestartPowerTest(test);  // on again with new general settings
    for (int pass = 0; pass < 100; ++pass) {
      SupervisePower(test, 1, values_);
      // Checked on every pass after the restart, since a restarted test must not switch one supply
      // off while the other is still off.
      ASSERT_FALSE(Level(83) == 0 && Level(84) == 0) << "pass " << pass;
    }
    EXPECT_EQ(test.nPhase, 0);  // the new test ran to its end
    EXPECT_EQ(Level(83), 1);
    EXPECT_EQ(Level(84), 1);
  }
}

TEST_F(PowerTest, TestStartsInTheFirstPassThenEvery540PassesAfterTheTest) {
  SetSupplies(24000, 24000);
  tstPowerTest test;
  int starts[2] = {-1, -1};
  int found = 0;
  for (int pass = 0; pass < 700 && found < 2; ++pass) {
    const int before = test.nPhase;
    SupervisePower(test, 1, values_);
    // A start is a pass that moves the phase from 0 to 1.
    if (before == 0 && test.nPhase == 1) starts[found++] = pass;
  }
  EXPECT_EQ(starts[0], 0);
  // The test itself takes 44 passes (1 + 22 + 21), then 540 passes of waiting.
  EXPECT_EQ(starts[1], 1 + 44 + 540);
}

TEST_F(PowerTest, DisabledTestNeverSwitchesTheSupplyLines) {
  // Without their sysfs files every switching of 83 or 84 would be logged.
  ASSERT_TRUE(sim::RemoveTree(HostPath("/sys/class/gpio/gpio83")));
  ASSERT_TRUE(sim::RemoveTree(HostPath("/sys/class/gpio/gpio84")));
  ASSERT_EQ(sim::SetGpioLevel(board(), 58, 0), 0);
  SetSupplies(15000, 15000);
  tstPowerTest test;
  // 1200 disabled passes are more than two cycles of 585 passes. Supplies of 15 V still raise no
  // alarm 3, and no GPIO error line appears; "value file. 8" matches the lines of both 83 and 84.
  for (int pass = 0; pass < 1200; ++pass) SupervisePower(test, 0, values_);
  EXPECT_EQ(ctltest::CountOf(Log(), "value file. 8"), 0);
  EXPECT_TRUE(IsAlarmSet(stAlarm, 2));  // the power-fail inputs are still read
  EXPECT_FALSE(IsAlarmSet(stAlarm, 3));

  // The same passes with the test enabled do switch them.
  for (int pass = 0; pass < 100; ++pass) SupervisePower(test, 1, values_);
  // Once enabled, switching 84 hits its removed sysfs files and is logged.
  EXPECT_GT(ctltest::CountOf(Log(), "value file. 84"), 0);
}

}  // namespace
