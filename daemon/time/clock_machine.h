// The clock discipline's loop: its regulation state and one step function
// per numbered state. Each step does one thing and names the next state;
// the decisions are the pure functions of clock_*.h.
#pragma once

#include <atomic>
#include <cstdint>

#include "daemon/config/config_records.h"
#include "daemon/time/clock_evaluate.h"
#include "daemon/time/clock_filter.h"
#include "daemon/time/clock_time_ns.h"
#include "daemon/time/quartz_param.h"

enum eClockState {
  CLOCK_IDLE = 0,
  CLOCK_NEW_SAMPLE = 1,
  CLOCK_CATCH_UP = 2,
  CLOCK_CATCH_UP_PROGRAM = 3,
  CLOCK_START = 4,
  CLOCK_DRIFT = 5,
  CLOCK_DRIFT_ALARM = 6,
  CLOCK_CORRECTION = 7,
  CLOCK_SLEW = 8,
  CLOCK_FILTER = 10,
  CLOCK_SLEW_SECOND = 11,
  CLOCK_CHOOSE = 12,
  CLOCK_IDLE_QUALITY = 13,
  CLOCK_EVALUATE = 14,
  CLOCK_STEP = 15,
  CLOCK_RELOAD = 16,
};

// Alarms of the clock discipline.
constexpr int ALARM_NO_SAMPLE = 17;
constexpr int ALARM_DRIFT = 20;
constexpr int ALARM_SYNCH_ONLY = 23;

// The sample taken from the mailbox.
struct tstClockSample {
  tstTimeS_NS stOffset;
  uint8_t byStratum;
  uint8_t bySource;
  uint8_t byType;
};

struct tstClock {
  eClockState eState = CLOCK_START;
  tstQuartzConfig stQuartz{};
  tstTimeConfig stTime{};
  tstClockSample stSample{};

  tstTimeS_NS stCorr{};         // current correction
  tstTimeS_NS stAcc{};          // accumulated correction of the measurement
  tstTimeS_NS stStartOffset{};  // start offset of the measurement
  int64_t lMeasureStart = 0;
  uint32_t lInterval = 0;       // measurement interval (s)
  float fVoltage = 0.0f;
  uint16_t wConverter = 0;
  tstJitterState stJitter{};
  int32_t lExpectedSlewNs = 0;
  uint32_t nHold = 0;           // quality hold after a sample
  uint32_t nDecayPasses = 0;    // pass counter of the external source's decay
  uint32_t lWindowUs = WINDOW_MAX_US;
  uint32_t nSamples = 0;        // counted samples of the window adaptation
  uint32_t nInWindow = 0;
  uint32_t nSkip = 1;
  uint32_t nInitial = 0;        // samples of the initial phase
  bool bRunning = false;        // initial phase over
  int64_t lWarmUpEnd = 0;
  int nLastSource = -1;         // -1: none yet
  float fLastDrift = 0.0f;
  float fAging = 0.0f;
  tstBigOffset stBig{};
  int64_t lSampleTime = 0;      // last sample or stratum raise
  int64_t lSourceTimeout = 0;   // source time-out instant
  int64_t lVoltageFileTime = 0; // next write of the voltage file, 0 none
  uint32_t lAdjustInterval = 0; // interval programmed now
  uint32_t nSlewSeconds = 0;
  uint32_t nSlewFullSamples = 0;
  int64_t lSlewSecond = 0;      // second of the last programming
  int64_t lIdleSecond = -1;     // second of the last idle evaluation
};

// One pass of the loop for the state in c.eState; waits as the state
// wants. bRun is checked by waits longer than a second.
void ClockStep(tstClock& c, const std::atomic<bool>& bRun);
// End of the loop: a running slew is stopped.
void EndClock(tstClock& c);

// ---- Used by the step functions (clock_machine*.cpp).
int64_t ClockNow();
// Position within the current second in ns.
int64_t ClockPositionNs();
// The mailbox given back (sample type 0).
void ReleaseSample();
// A trim-log line of the current state with the event code.
void TrimLog(const tstClock& c, uint8_t event);
// Start values of the regulation (start and quartz reload); the voltage is
// left to the caller.
void ResetRegulation(tstClock& c);
// The time base's adjustment stopped, bit 0x400 cleared.
void StopSlewing(tstClock& c);

void StepStart(tstClock& c, const std::atomic<bool>& bRun);
void StepIdle(tstClock& c);
void StepIdleQuality(tstClock& c);
void StepNewSample(tstClock& c);
void StepEvaluate(tstClock& c);
void StepFilter(tstClock& c);
void StepDrift(tstClock& c);
void StepDriftAlarm(tstClock& c);
void StepCorrection(tstClock& c);
void StepChoose(tstClock& c);
void StepStep(tstClock& c);
void StepCatchUp(tstClock& c);
void StepCatchUpProgram(tstClock& c);
void StepSlew(tstClock& c);
void StepSlewSecond(tstClock& c);
void StepReload(tstClock& c);
