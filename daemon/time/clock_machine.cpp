// The dispatch of the clock discipline's loop, its start and reload, and the
// helpers the steps share.
#include "daemon/time/clock_machine.h"

#include <time.h>

#include "daemon/config/configuration.h"
#include "daemon/core/daemon_state.h"
#include "daemon/hw/hw_fpga_regs.h"
#include "daemon/time/clock_files.h"
#include "daemon/time/clock_publish.h"
#include "daemon/time/time_sample.h"
#include "daemon/time/time_shared.h"
#include "platform/clock.h"

namespace {

constexpr int64_t kStartWaitMs = 900;

}  // namespace

// Whole seconds of the device clock; ClockPositionNs takes the nanosecond part from a separate
// reading.
int64_t ClockNow() {
  timespec ts{};
  plat::DeviceClock().Now(&ts);
  return static_cast<int64_t>(ts.tv_sec);
}

int64_t ClockPositionNs() {
  timespec ts{};
  plat::DeviceClock().Now(&ts);
  return static_cast<int64_t>(ts.tv_nsec);
}

// Marks the shared sample slot empty, with relaxed ordering only.
void ReleaseSample() { stTimeSample.bySampleType.store(SAMPLE_TYPE_NONE, std::memory_order_relaxed); }

void TrimLog(const tstClock& c, uint8_t event) {
  tstTrimLogLine line{};
  line.lTime = ClockNow();
  line.fDrift = c.fLastDrift;
  line.fVoltage = c.fVoltage;
  line.wConverter = c.wConverter;
  line.stOffset = c.stCorr;
  line.stAccumulated = c.stAcc;
  line.bySource = c.stSample.bySource;
  line.byStratum = byStratumORB.load(std::memory_order_relaxed);
  line.byEvent = event;
  line.fAging = c.fAging;
  line.lWindowUs = c.lWindowUs;
  WriteTrimLogData(line);
}

// Reloads the quartz and time parameters and rebuilds the state from defaults, keeping only those
// parameters, the control voltage and the converter word. The voltage and word are saved before
// the assignment, and the interval restarts at the configured start interval.
void ResetRegulation(tstClock& c) {
  c.stQuartz = CurrentQuartzConfig();
  GetTimeParam(&c.stTime);
  const float voltage = c.fVoltage;
  const uint16_t converter = c.wConverter;
  tstClock fresh;
  fresh.stQuartz = c.stQuartz;
  fresh.stTime = c.stTime;
  fresh.fVoltage = voltage;
  fresh.wConverter = converter;
  fresh.lInterval = c.stQuartz.lStartInterval;
  c = fresh;
}

void StopSlewing(tstClock& c) {
  SetAdjustInterval(0);
  c.lAdjustInterval = 0;
  ClearORBState(ORB_STATE_SLEWING);
}

// Waits until the device is configured and a quartz reload is pending; the sleep is skipped once
// bRun is false, so a stop is not delayed.
void StepStart(tstClock& c, const std::atomic<bool>& bRun) {
  if (!TestORBState(ORB_STATE_CONFIGURED) || !TakeQuartzReload()) {
    if (bRun.load(std::memory_order_relaxed)) plat::SleepMs(kStartWaitMs);
    return;
  }
  SetAdjustInterval(0);
  ResetRegulation(c);
  // The neutral voltage is used unless the voltage file holds a readable value.
  c.fVoltage = c.stQuartz.fNeutralVoltage;
  ReadVoltageFile(&c.fVoltage);
  PublishClockStart();
  c.wConverter = OutputCtrlVoltage(c.fVoltage);
  // Regulation starts with the widest window and an unsynchronised stratum.
  c.lWindowUs = WINDOW_MAX_US;
  byStratumORB.store(STRATUM_UNSYNCHRONISED, std::memory_order_relaxed);
  TrimLog(c, TRIM_EVENT_START);
  c.eState = CLOCK_IDLE;
}

void StepReload(tstClock& c) {
  TakeQuartzReload();
  ResetRegulation(c);
  c.eState = CLOCK_IDLE;
}

// Slewing is stopped only when an adjust interval is set or the slewing flag is up.
void EndClock(tstClock& c) {
  if (c.lAdjustInterval != 0 || TestORBState(ORB_STATE_SLEWING)) StopSlewing(c);
}

// Each call runs one step for the current state; the steps choose the next one by setting eState.
void ClockStep(tstClock& c, const std::atomic<bool>& bRun) {
  switch (c.eState) {
    case CLOCK_START: StepStart(c, bRun); break;
    case CLOCK_IDLE: StepIdle(c); break;
    case CLOCK_IDLE_QUALITY: StepIdleQuality(c); break;
    case CLOCK_NEW_SAMPLE: StepNewSample(c); break;
    case CLOCK_EVALUATE: StepEvaluate(c); break;
    case CLOCK_FILTER: StepFilter(c); break;
    case CLOCK_DRIFT: StepDrift(c); break;
    case CLOCK_DRIFT_ALARM: StepDriftAlarm(c); break;
    case CLOCK_CORRECTION: StepCorrection(c); break;
    case CLOCK_CHOOSE: StepChoose(c); break;
    case CLOCK_STEP: StepStep(c); break;
    case CLOCK_CATCH_UP: StepCatchUp(c); break;
    case CLOCK_CATCH_UP_PROGRAM: StepCatchUpProgram(c); break;
    case CLOCK_SLEW: StepSlew(c); break;
    case CLOCK_SLEW_SECOND: StepSlewSecond(c); break;
    case CLOCK_RELOAD: StepReload(c); break;
  }
}
