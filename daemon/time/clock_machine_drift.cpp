// The drift side of the clock discipline: drift measurement and control
// voltage (5), the drift alarm (6), the pending correction (7) and the
// choice between step and slew (12).
#include <algorithm>
#include <cmath>

#include "daemon/core/alarms.h"
#include "daemon/time/clock_drift.h"
#include "daemon/time/clock_files.h"
#include "daemon/time/clock_machine.h"
#include "daemon/time/clock_publish.h"
#include "daemon/time/time_sample.h"
#include "src/orblog/orb_log.h"

namespace {

// Number of drift passes after a source change that only restart the measurement (the nSkip branch
// of StepDrift) before a drift may be measured again.
constexpr uint32_t kSourceChangeSkip = 8;
// On a source change the window is multiplied by this, capped at WINDOW_MAX_US; e.g. 2000 µs
// becomes 32000 µs if the cap allows.
constexpr uint32_t kWindowGrowth = 16;
constexpr int64_t kVoltageFilePeriodS = 86400;
// The drift alarm is judged only once the measurement interval has grown to at least 600 s; below
// that it is cleared.
constexpr uint32_t kDriftAlarmMinInterval = 600;
constexpr uint8_t kAdjustModeStep = 1;
constexpr uint8_t kSourcePartner = 9;

// A change of source: the window opens, the measurement starts over.
void SourceChange(tstClock& c, uint8_t source) {
  PrintLogMsgF(LOG_TYPE_INFO, "P_Clock: Source change old=0x%02x new=0x%02x",
               static_cast<unsigned>(c.nLastSource), static_cast<unsigned>(source));
  c.lWindowUs = static_cast<uint32_t>(
      std::min<uint64_t>(uint64_t{c.lWindowUs} * kWindowGrowth, WINDOW_MAX_US));
  c.nLastSource = source;
  TrimLog(c, TRIM_EVENT_START);
  c.nSamples = 0;
  c.nInWindow = 0;
  c.nSkip = kSourceChangeSkip;
  if (c.lInterval > c.stQuartz.lMeasurementInterval) c.lInterval = c.stQuartz.lMeasurementInterval;
}

// True only while now is before lWarmUpEnd and at most twice the warm-up time remains; e.g.
// warm-up 300 s, end at now + 300 counts, end at now + 700 does not. The values 0 and 1 set
// elsewhere never count, as now lies past them.
bool WarmingUp(const tstClock& c, int64_t now) {
  return now < c.lWarmUpEnd && c.lWarmUpEnd - now <= 2 * int64_t{c.stQuartz.lQuartzWarmUpTime};
}

// The drift over the run from lMeasureStart to now sets the new control voltage; fLastDrift feeds
// StepDriftAlarm and the next ageing update.
void CorrectVoltage(tstClock& c, int64_t now) {
  const double drift = CalcDrift(c.stStartOffset, c.stCorr, c.stAcc, now, c.lMeasureStart);
  eVoltageResult result = eVoltageResult::Taken;
  c.fVoltage = CalcCtrlVoltage(c.fVoltage, drift, c.stQuartz, &result);
  c.wConverter = OutputCtrlVoltage(c.fVoltage);
  PublishDrift(drift, now);
  c.fAging = UpdateAging(c.fAging, drift, c.fLastDrift, now - c.lMeasureStart);
  c.fLastDrift = static_cast<float>(drift);
  TrimLog(c, c.stTime.byAdjustMode);
}

}  // namespace

void StepDrift(tstClock& c) {
  const uint8_t source = c.stSample.bySource;
  if (c.nLastSource < 0) c.nLastSource = source;
  if (c.nLastSource != source) {
    SourceChange(c, source);
    return;  // the pass repeats for the same sample
  }
  const int64_t now = ClockNow();
  if (WarmingUp(c, now)) {
    c.eState = CLOCK_CORRECTION;
    return;
  }
  // Restarts the measurement from the current correction. lWarmUpEnd = 1 marks that a measurement
  // has run, which ArmWarmUp needs before it arms a warm-up.
  if (c.nSkip > 0) {
    c.stStartOffset = c.stCorr;
    c.stAcc = {0, 0};
    c.lMeasureStart = now;
    c.lWarmUpEnd = 1;
    --c.nSkip;
    c.eState = CLOCK_CORRECTION;
    return;
  }
  // A drift is measured once the interval has passed or the drift threshold is exceeded earlier;
  // otherwise the sample only corrects.
  if (now - c.lMeasureStart < int64_t{c.lInterval} &&
      !ThresholdDriftExeeded(c.stAcc, c.stStartOffset, c.stCorr, source, c.stQuartz.lDriftThreshold)) {
    c.eState = CLOCK_CORRECTION;
    return;
  }
  CorrectVoltage(c, now);
  c.lInterval = NextMeasurementInterval(c.lInterval, c.stQuartz.lMeasurementInterval, source);
  // 0 means no voltage file is scheduled yet; StepNewSample schedules the first one.
  if (c.lVoltageFileTime != 0 && now >= c.lVoltageFileTime) {
    WriteVoltageFile(c.fVoltage);
    c.lVoltageFileTime = now + kVoltageFilePeriodS;
  }
  // The next pass restarts the measurement from the correction current then.
  c.nSkip = 1;
  c.eState = CLOCK_DRIFT_ALARM;
}

void StepDriftAlarm(tstClock& c) {
  // Drift in ns per second; e.g. 2e-7 gives 200, compared with lMaxCorrDrift.
  const double drift = std::fabs(static_cast<double>(c.fLastDrift)) * 1e9;
  if (c.lInterval >= kDriftAlarmMinInterval && drift > c.stQuartz.lMaxCorrDrift) {
    SetAlarm(stAlarm, ALARM_DRIFT);
  } else {
    ClearAlarm(stAlarm, ALARM_DRIFT);
  }
  c.eState = CLOCK_CORRECTION;
}

// A sample reaching here clears the no-sample alarm and frees the mailbox. A nonzero correction
// goes to the choice with the expected slew reset; a zero one returns to idle.
void StepCorrection(tstClock& c) {
  ClearAlarm(stAlarm, ALARM_NO_SAMPLE);
  ReleaseSample();
  if (TotalNs(c.stCorr) != 0) {
    c.lExpectedSlewNs = 0;
    c.eState = CLOCK_CHOOSE;
  } else {
    c.eState = CLOCK_IDLE;
  }
}

void StepChoose(tstClock& c) {
  // Whole seconds are stepped in adjust mode 1 or for source 9; every other case is slewed, with
  // both slew counters reset for StepSlew.
  const bool step = c.stTime.byAdjustMode == kAdjustModeStep || c.stSample.bySource == kSourcePartner;
  c.nSlewSeconds = 0;
  c.nSlewFullSamples = 0;
  c.eState = step ? CLOCK_STEP : CLOCK_SLEW;
}
