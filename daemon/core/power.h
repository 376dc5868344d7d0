// Supervision of the two supplies: filtered voltages from the A/D converter
// ("/dev/adc2" U1, "/dev/adc0" U2), the power-fail inputs and the test of the
// redundant supplies, which switches one supply off at a time (GPIO 84 for
// U1's phase, GPIO 83 for U2's) and measures the other.
#pragma once

#include <atomic>
#include <cstdint>

constexpr const char* ADC_U1_DEVICE = "/dev/adc2";
constexpr const char* ADC_U2_DEVICE = "/dev/adc0";
constexpr uint8_t kGpioSupplyTestU2 = 83;  // switched during the U2 phase
constexpr uint8_t kGpioSupplyTestU1 = 84;  // switched during the U1 phase

// Supply voltages U1 and U2 in millivolts, exponentially filtered. Read by
// the clock-line threads (CheckUBlow).
struct tstPowerValues {
  std::atomic<float> fU1{0.0f};
  std::atomic<float> fU2{0.0f};
};
extern tstPowerValues stPowerValues;

// The last in-range raw sample of each channel (0 at start: the first sample
// only primes the filter).
struct tstPowerFilter {
  int nPrevU1 = 0;
  int nPrevU2 = 0;
};

// One raw sample into a filtered value: a sample within 1..4094 that lies
// within 80 % .. 120 % of the previous in-range sample moves the value by
// 1/8 towards it (in millivolts); every in-range sample becomes the previous
// one; others change nothing.
void FilterPowerSample(int raw, int* prev, float* value);

// Reads U1, then U2, into the record. -1 at once when a converter cannot be
// read, else 0. The one-argument form uses the process's filter.
int ReadPowerValues(tstPowerValues* values, tstPowerFilter* filter);
int ReadPowerValues(tstPowerValues* values);
// Publishes U1 and U2 as floats and as whole millivolts.
void FillPowerValues(const tstPowerValues* values);

// The power-fail inputs: GPIO 58, 57, 56, 59 set alarms 2, 5, 6, 7 while they
// read 0 and clear them otherwise.
void CheckPowerFail();

// One call of the redundant supply test in `phase` (1 starts it, 0 when it
// has ended). Alarm 3 / 4 while U1 / U2 is below 21 V. Every end of the test
// leaves both supply switch lines (GPIO 83 and 84) high.
void CheckRedundantPower(int& phase, const tstPowerValues& values);

// The power supervision of a pass (P_Control step 4): the power-fail inputs
// and, with the test enabled, the redundant supply test every 540 passes.
// Switching the test off ends a running test.
struct tstPowerTest {
  int nCountdown = 0;  // passes until the next test
  int nPhase = 0;      // test phase, 0 while none runs
};
void SupervisePower(tstPowerTest& test, uint8_t power_test_on, const tstPowerValues& values);
// Ends a running test with both supply lines high (nothing is switched when
// none runs).
void EndPowerTest(tstPowerTest& test);
// New general settings: a running test ends and the next one starts in the
// next pass.
void RestartPowerTest(tstPowerTest& test);

// 0 when at least one supply is above 21 V, else -1.
int CheckUBlow();
