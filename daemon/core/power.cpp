// Supervision of the supplies.
#include "daemon/core/power.h"

#include <cstdio>

#include "daemon/core/alarms.h"
#include "daemon/hw/hw_adc.h"
#include "daemon/hw/hw_gpio.h"
#include "shared_data/config_data.h"
#include "shared_data/data_offsets.h"
#include "src/orblog/orb_log.h"

tstPowerValues stPowerValues;

namespace {

// Millivolts per raw step: reference and divider of the board.
constexpr double kMilliVoltsPerStep = 0.45166015625 * 16 * 1.01;
constexpr double kMinSupplyVolts = 21.0;
// Calls of a test phase before the voltage is taken.
constexpr int kPhaseCalls = 20;
// Passes between two tests.
constexpr int kTestInterval = 540;

struct tstPowerFailInput {
  uint8_t byPin;
  int nAlarm;
};
constexpr tstPowerFailInput kPowerFailInputs[] = {
    {58, ALARM_POWER_FAIL_1}, {57, ALARM_POWER_FAIL_2}, {56, ALARM_POWER_FAIL_3}, {59, ALARM_POWER_FAIL_4}};

tstPowerFilter stProcessFilter;
// Calls of the running test phase; persists between calls.
int nPhaseCounter = 0;

// -1 when the converter cannot be read, else 0.
int ReadChannel(const char* device, int* prev, std::atomic<float>& value) {
  const int raw = ReadADC(device);
  if (raw == -1) return -1;
  float filtered = value.load(std::memory_order_relaxed);
  FilterPowerSample(raw, prev, &filtered);
  value.store(filtered, std::memory_order_relaxed);
  return 0;
}

double Volts(const std::atomic<float>& millivolts) {
  return millivolts.load(std::memory_order_relaxed) / 1000.0;
}

// Any end of the test: both supplies switched on again. A test cut short in
// its U2 phase would otherwise leave GPIO 83 low, and the next test would
// switch 84 off beside it.
void EndSupplyTest(int& phase) {
  phase = 0;
  SetGPIOPin(kGpioSupplyTestU2);
  SetGPIOPin(kGpioSupplyTestU1);
}

// Takes the voltage of a supply at the end of its phase: below 21 V logs
// once per onset and sets the alarm. True when the supply is good.
bool CheckSupply(double volts, int alarm, const char* format) {
  if (volts < kMinSupplyVolts) {
    if (!IsAlarmSet(stAlarm, alarm)) PrintLogMsgF(LOG_TYPE_ERROR, format, volts);
    SetAlarm(stAlarm, alarm);
    return false;
  }
  ClearAlarm(stAlarm, alarm);
  return true;
}

}  // namespace

void FilterPowerSample(int raw, int* prev, float* value) {
  if (raw < kAdcMinValid || raw > kAdcMaxValid) return;
  if (raw >= *prev * 8 / 10 && raw <= *prev * 12 / 10) {
    *value = static_cast<float>((7.0 * *value + raw * kMilliVoltsPerStep) / 8.0);
  }
  *prev = raw;
}

int ReadPowerValues(tstPowerValues* values, tstPowerFilter* filter) {
  if (ReadChannel(ADC_U1_DEVICE, &filter->nPrevU1, values->fU1) != 0) return -1;
  if (ReadChannel(ADC_U2_DEVICE, &filter->nPrevU2, values->fU2) != 0) return -1;
  return 0;
}

int ReadPowerValues(tstPowerValues* values) { return ReadPowerValues(values, &stProcessFilter); }

void FillPowerValues(const tstPowerValues* values) {
  if (poConfigData == nullptr) return;
  const float u1 = values->fU1.load(std::memory_order_relaxed);
  const float u2 = values->fU2.load(std::memory_order_relaxed);
  poConfigData->SetConfigFloat(OFS_POWER_U1, u1);
  poConfigData->SetConfigLong(OFS_POWER_U1_MV, static_cast<int32_t>(u1));
  poConfigData->SetConfigFloat(OFS_POWER_U2, u2);
  poConfigData->SetConfigLong(OFS_POWER_U2_MV, static_cast<int32_t>(u2));
}

void CheckPowerFail() {
  for (const tstPowerFailInput& input : kPowerFailInputs) {
    if (GetGPIOPinState(input.byPin) == 0) {
      SetAlarm(stAlarm, input.nAlarm);
    } else {
      ClearAlarm(stAlarm, input.nAlarm);
    }
  }
}

void CheckRedundantPower(int& phase, const tstPowerValues& values) {
  switch (phase) {
    case 1:
      ClearGPIOPin(kGpioSupplyTestU1);
      nPhaseCounter = 0;
      phase = 2;
      break;
    case 2:
      if (nPhaseCounter <= kPhaseCalls) {
        ++nPhaseCounter;
        break;
      }
      SetGPIOPin(kGpioSupplyTestU1);
      if (!CheckSupply(Volts(values.fU1), ALARM_U1_LOW, "CheckRedundantPower: Voltage 1 too low %.01fV")) {
        EndSupplyTest(phase);  // the U2 phase is skipped
        break;
      }
      ClearGPIOPin(kGpioSupplyTestU2);
      nPhaseCounter = 1;
      phase = 3;
      break;
    case 3:
      if (nPhaseCounter <= kPhaseCalls) {
        ++nPhaseCounter;
        break;
      }
      SetGPIOPin(kGpioSupplyTestU2);
      CheckSupply(Volts(values.fU2), ALARM_U2_LOW, "CheckRedundantPower: Voltage 2 too low %.01fV");
      EndSupplyTest(phase);
      break;
    default:
      std::printf("CheckRedundantPower: error %i\n", phase);
      EndSupplyTest(phase);
      break;
  }
}

void SupervisePower(tstPowerTest& test, uint8_t power_test_on, const tstPowerValues& values) {
  CheckPowerFail();
  if (power_test_on == 0) {
    EndPowerTest(test);
    return;
  }
  if (test.nCountdown == 0) {
    test.nPhase = 1;
    test.nCountdown = kTestInterval;
  } else if (test.nPhase != 0) {
    CheckRedundantPower(test.nPhase, values);
  } else {
    --test.nCountdown;
  }
}

void EndPowerTest(tstPowerTest& test) {
  if (test.nPhase != 0) EndSupplyTest(test.nPhase);
}

void RestartPowerTest(tstPowerTest& test) {
  EndPowerTest(test);
  test.nCountdown = 0;
}

int CheckUBlow() {
  return Volts(stPowerValues.fU1) > kMinSupplyVolts || Volts(stPowerValues.fU2) > kMinSupplyVolts ? 0 : -1;
}
