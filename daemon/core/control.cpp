// The supervision loop.
#include "daemon/core/control.h"
#include "daemon/core/signals.h"

#include "daemon/core/alarm_fifo.h"
#include "daemon/core/alarm_scan.h"
#include "daemon/core/alarms.h"
#include "daemon/core/control_state.h"
#include "daemon/core/daemon_state.h"
#include "daemon/core/thread_check.h"
#include "daemon/core/watchdog.h"
#include "daemon/hw/hw_gpio.h"
#include "platform/clock.h"
#include "shared_data/config_data.h"
#include "shared_data/data_offsets.h"
#include "src/orblog/orb_log.h"

namespace {

constexpr int kPassSleepMs = 10;
constexpr int kWaitSleepMs = 100;

uint8_t RelayState() { return byAlarmState.load(std::memory_order_relaxed); }
int WatchdogHandle() { return nWatchdogHandle.load(std::memory_order_relaxed); }

// Step 0: waits for the configuration, then arms the short watchdog.
bool StepWaitConfig(tstControlState& state) {
  if (TestORBState(ORB_STATE_CONFIGURED)) {
    if (StartWD(WatchdogHandle(), CONTROL_WD_TIMEOUT) == -1) {
      PrintLogMsg(LOG_TYPE_ERROR, "P_Control: Unable to set WD time");
    }
    LoadGenConfig();
    SetAlarmRelay(RelayState());
    plat::SleepMs(kWaitSleepMs);
    state.nStep = CONTROL_RELAY;
    return true;
  }
  // Returning false here makes P_Control leave its loop.
  if (!CheckThreadsRunning()) return false;
  SetAlarmRelay(RelayState());
  ClearWD(WatchdogHandle());
  plat::SleepMs(kWaitSleepMs);
  return true;
}

// Step 1: stop request, new general settings, relay evaluation.
bool StepRelay(tstControlState& state) {
  // A stop request ends the loop after one 10 ms sleep.
  if (TestORBState(ORB_STATE_STOP_REQUEST)) {
    plat::SleepMs(kPassSleepMs);
    return false;
  }
  // The change bit is taken before the reload, so a change raised during loading is seen on a
  // later call. Both supply alarms are cleared because the power test restarts with the new
  // settings. The step stays at RELAY, so the next call evaluates the relay.
  if (TakeConfigChanged(CFG_CHANGED_GENERAL)) {
    ClearAlarm(stAlarm, ALARM_U1_LOW);
    ClearAlarm(stAlarm, ALARM_U2_LOW);
    LoadGenConfig();
    RestartPowerTest(state.stPowerTest);
    return true;
  }
  EvaluateAlarmRelay(stGenConfig.abyRelayMask);
  // Step 5 then starts its scan at alarm 0.
  state.nScanIndex = 0;
  plat::SleepMs(kPassSleepMs);
  state.nStep = CONTROL_ALARM_SCAN;
  return true;
}

// Step 5: one alarm per step; after the last the start event ends and the
// bits are published.
bool StepAlarmScan(tstControlState& state) {
  // Each call scans one alarm with no sleep, so the scan takes 64 calls. On the first pass the
  // image is zero, so alarm 0 is logged as set. It is then cleared here and logged as cleared on
  // the next pass.
  if (state.nScanIndex < ALARM_COUNT) {
    ScanAlarm(state.nScanIndex++);
    return true;
  }
  ClearAlarm(stAlarm, ALARM_START);
  SetAlarmRelay(RelayState());
  PublishAlarmState();
  plat::SleepMs(kPassSleepMs);
  state.nStep = CONTROL_FPGA;
  return true;
}

// Step 3: the FPGA must run; the supply voltages.
bool StepFpga(tstControlState& state) {
  // If the FPGA done line reads 0, supervision ends.
  if (GetGPIOPinState(kGpioFpgaDone) == 0) {
    PrintLogMsg(LOG_TYPE_ERROR, "P_Control: FPGA stopped");
    return false;
  }
  ReadPowerValues(&stPowerValues);
  FillPowerValues(&stPowerValues);
  state.nStep = CONTROL_POWER;
  return true;
}

bool StepPower(tstControlState& state) {
  SupervisePower(state.stPowerTest, stGenConfig.byPower, stPowerValues);
  SetAlarmRelay(RelayState());
  plat::SleepMs(kPassSleepMs);
  state.nStep = CONTROL_THREADS;
  return true;
}

bool StepThreads(tstControlState& state) {
  if (!CheckThreadsRunning()) return false;
  SetAlarmRelay(RelayState());
  // After configuration, this step is where the loop feeds the watchdog, so a dead thread stops
  // the feeding.
  ClearWD(WatchdogHandle());
  plat::SleepMs(kPassSleepMs);
  state.nStep = CONTROL_ALARM_INPUT;
  return true;
}

bool StepAlarmInput(tstControlState& state) {
  CheckAlarmInput(stGenConfig.byAlarmInput);
  plat::SleepMs(kPassSleepMs);
  state.nStep = CONTROL_LINK0;
  return true;
}

// Each port keeps its own watch state in astLink. Link 1 returns to RELAY and closes the pass.
bool StepLink(tstControlState& state, int index, int next) {
  WatchLink(index, state.astLink[index]);
  state.nStep = next;
  return true;
}

}  // namespace

void PublishAlarmState() {
  if (poConfigData == nullptr) return;
  uint8_t alarms[ALARM_BYTES];
  CopyAlarmBits(stAlarm, alarms);
  poConfigData->SetConfigData(OFS_ALSTATE_ALARMS, alarms, ALARM_BYTES);
  poConfigData->SetConfigByte(OFS_ALSTATE_RELAY, RelayState());
  poConfigData->SetConfigLong(OFS_ORB_STATE,
                              static_cast<int32_t>(lORBState.load(std::memory_order_relaxed)));
}

// Any mode other than 1 or 2 keeps alarm 11 cleared. For example, mode 2 with the line at 0 sets
// it.
void CheckAlarmInput(uint8_t mode) {
  const uint8_t level = GetGPIOPinState(kGpioAlarmInput) == 1 ? 1 : 0;
  byAlarmIn.store(level, std::memory_order_relaxed);
  const bool active = (mode == 1 && level == 1) || (mode == 2 && level == 0);
  if (active) {
    SetAlarm(stAlarm, ALARM_INPUT);
  } else {
    ClearAlarm(stAlarm, ALARM_INPUT);
  }
}

void BeginControl(tstControlState& state) {
  ClearAllAlarms(stAlarm);
  SetAlarm(stAlarm, ALARM_START);
  byAlarmState.store(0, std::memory_order_relaxed);
  InitMsgFifo(&stAlarmInfoMail);
  InitMsgFifo(&stAlarmInfoTrap);
  state = tstControlState{};
}

// An unknown step restarts at RELAY, not at the configuration wait.
bool ControlStep(tstControlState& state) {
  switch (state.nStep) {
    case CONTROL_WAIT_CONFIG:
      return StepWaitConfig(state);
    case CONTROL_RELAY:
      return StepRelay(state);
    case CONTROL_ALARM_SCAN:
      return StepAlarmScan(state);
    case CONTROL_FPGA:
      return StepFpga(state);
    case CONTROL_POWER:
      return StepPower(state);
    case CONTROL_THREADS:
      return StepThreads(state);
    case CONTROL_ALARM_INPUT:
      return StepAlarmInput(state);
    case CONTROL_LINK0:
      return StepLink(state, 0, CONTROL_LINK1);
    case CONTROL_LINK1:
      return StepLink(state, 1, CONTROL_RELAY);
    default:
      state.nStep = CONTROL_RELAY;
      return true;
  }
}

void EndControl() {
  bControlActive.store(false);
  bStopRequest.store(true);
  // Messages still queued and unread by the mail and SNMP threads are freed here.
  ClearAlarmMSG(&stAlarmInfoMail);
  ClearAlarmMSG(&stAlarmInfoTrap);
}

void P_Control() {
  tstControlState state;
  BeginControl(state);
  while (bControlActive.load() && ControlStep(state)) {
    // Signal events are logged after every step and once more after the loop, so those of the last
    // step are not lost.
    LogSignalEvents();
  }
  LogSignalEvents();
  EndPowerTest(state.stPowerTest);
  EndControl();
}
