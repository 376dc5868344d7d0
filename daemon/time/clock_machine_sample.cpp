// The sample side of the clock discipline: idle (0, 13), a new sample (1),
// its evaluation (14) and the jitter filter (10).
#include <cstdlib>

#include "daemon/core/alarms.h"
#include "daemon/time/clock_files.h"
#include "daemon/time/clock_machine.h"
#include "daemon/time/clock_publish.h"
#include "daemon/time/clock_stratum.h"
#include "daemon/time/time_sample.h"
#include "daemon/time/time_shared.h"
#include "platform/clock.h"
#include "src/orblog/orb_log.h"

namespace {

constexpr int64_t kPollMs = 10;
constexpr int64_t kReloadWaitMs = 100;
// The idle evaluation runs once per second, and not before 0.7 s into it.
constexpr int64_t kIdlePositionNs = 700000000;
// A sample arriving at 0.3 s into the second or later is dropped.
constexpr int64_t kLateSampleNs = 300000000;
// Offsets with whole seconds or above 0.25 s go to big-offset verification instead of the window.
constexpr int64_t kBigOffsetNs = 250000000;
// Idle passes for which the quality is held before it decays again.
constexpr uint32_t kQualityHold = 5;
constexpr uint32_t kIdleDecayPeriod = 11;
// The first voltage file is written 3600 s after the initial adjustment or a backup sample.
constexpr int64_t kVoltageFileFirstS = 3600;
// A high-quality source's offset differing from the expected slew by more than this is logged as a
// time jump.
constexpr int32_t kHqJumpNs = 799999;
constexpr uint8_t kSourceDcf = 1;
constexpr uint8_t kSourceGps = 2;
constexpr uint8_t kSourceNtp = 3;
constexpr uint8_t kSourceExternal = 4;
constexpr uint8_t kSourcePartner = 9;
constexpr uint8_t kSourceManual = 10;
constexpr uint8_t kRtcModeStepFirst = 1;
constexpr uint8_t kRtcModeRegulate = 2;
constexpr uint32_t kFilterFactor = 2;

// The type is loaded first, with acquire ordering, and the other fields relaxed after it.
tstClockSample TakeSample() {
  tstClockSample s{};
  s.byType = stTimeSample.bySampleType.load(std::memory_order_acquire);
  s.stOffset.lSec = stTimeSample.lOffsetS.load(std::memory_order_relaxed);
  s.stOffset.lNs = stTimeSample.lOffsetNs.load(std::memory_order_relaxed);
  s.byStratum = stTimeSample.byStratum.load(std::memory_order_relaxed);
  s.bySource = stTimeSample.bySource.load(std::memory_order_relaxed);
  return s;
}

// The partner's stratum is read from byStratumLink at each call.
tstStratumRules Rules(const tstClock& c) {
  return {c.stTime.byFixStratum, c.stTime.byMaxStratum, c.stTime.lTOStratum, c.stTime.lOffPerStratum,
          byStratumLink.load(std::memory_order_relaxed)};
}

// The result is stored in byStratumORB at once; for a pass without a new sample CalcStratum may
// also move lSampleTime forward.
void Stratum(tstClock& c, uint8_t type, const tstTimeS_NS& offset) {
  const uint8_t stratum = CalcStratum(type, c.stSample.byStratum, c.stSample.bySource, offset,
                                      &c.lSampleTime, ClockNow(), byStratumORB.load(std::memory_order_relaxed),
                                      Rules(c));
  byStratumORB.store(stratum, std::memory_order_relaxed);
}

// lTOSource is in minutes; e.g. 5 gives now + 300 s.
int64_t SourceTimeoutFrom(const tstClock& c, int64_t now) { return now + int64_t{c.stTime.lTOSource} * 60; }

// A phase-only sample while idle.
void PhaseSample(tstClock& c, const tstClockSample& s) {
  if (s.bySource == kSourceDcf) {
    NsJitterFilterLQSource(s.stOffset.lNs, kFilterFactor, c.stQuartz.lMaxCorrDrift, &c.stJitter);
  } else if (s.bySource != kSourceExternal) {
    NsJitterFilterHQSource(s.stOffset.lNs, 1, c.stQuartz.lMaxCorrDrift, s.bySource, &c.stJitter);
    if (s.stOffset.lSec != 0 || std::llabs(int64_t{s.stOffset.lNs}) > int64_t{c.lWindowUs} * 1000) ++c.nSamples;
  }
  PublishJitter(c.stJitter.lJitterNs);
  SetSourceQuality(c.stJitter.byQuality);
  ReleaseSample();
  c.nHold = kQualityHold;
}

// Warm-up end of an initial adjustment or a backup sample: armed only once a
// measurement has run since the start.
void ArmWarmUp(tstClock& c, int64_t now) {
  // lWarmUpEnd is 0 from the start until StepDrift's restart sets it, so no warm-up is armed
  // before the first measurement.
  if (c.lWarmUpEnd != 0) c.lWarmUpEnd = now + c.stQuartz.lQuartzWarmUpTime;
}

}  // namespace

void StepIdle(tstClock& c) {
  if (QuartzReloadRaised()) {
    ReleaseSample();
    plat::SleepMs(kReloadWaitMs);
    c.eState = CLOCK_RELOAD;
    return;
  }
  const tstClockSample s = TakeSample();
  // Sample types from FULL to NTP_BACKUP, by value, start a new sample; the offset becomes the
  // pending correction and the sample time restarts stratum ageing.
  if (s.byType >= SAMPLE_TYPE_FULL && s.byType <= SAMPLE_TYPE_NTP_BACKUP) {
    c.stSample = s;
    c.stCorr = s.stOffset;
    c.lSampleTime = ClockNow();
    c.nHold = kQualityHold;
    c.eState = CLOCK_NEW_SAMPLE;
    return;
  }
  if (s.byType == SAMPLE_TYPE_PHASE) {
    PhaseSample(c, s);
    return;
  }
  // Nothing pending: poll every 10 ms until 0.7 s into a second not yet evaluated.
  if (ClockPositionNs() < kIdlePositionNs || ClockNow() == c.lIdleSecond) {
    plat::SleepMs(kPollMs);
    return;
  }
  c.lIdleSecond = ClockNow();
  // The no-sample alarm is raised only with a configured source time-out that has passed.
  if (c.stTime.lTOSource != 0 && ClockNow() > c.lSourceTimeout) SetAlarm(stAlarm, ALARM_NO_SAMPLE);
  // No new sample, so only the stratum ageing applies.
  Stratum(c, SAMPLE_TYPE_NONE, c.stCorr);
  c.eState = CLOCK_IDLE_QUALITY;
}

void StepIdleQuality(tstClock& c) {
  uint8_t& quality = c.stJitter.byQuality;
  // With NTP configured the quality follows the reach. Otherwise it stays for the hold passes set
  // by a sample and then decays with period 11.
  if (c.stTime.bySourceType == kSourceNtp) {
    quality = QualityFromReach(byNtpReach.load(std::memory_order_relaxed));
  } else if (c.nHold > 0) {
    --c.nHold;
  } else {
    quality = DecayQuality(quality, c.stSample.bySource, kIdleDecayPeriod, 0, &c.nDecayPasses);
  }
  SetSourceQuality(quality);
  c.eState = CLOCK_IDLE;
}

void StepNewSample(tstClock& c) {
  const tstClockSample& s = c.stSample;
  const int64_t now = ClockNow();
  // A backup sample is always stepped, clears both alarms and ends the initial phase; eight
  // restarting passes follow before a drift is measured.
  if (s.byType == SAMPLE_TYPE_NTP_BACKUP) {
    ClearAlarm(stAlarm, ALARM_NO_SAMPLE);
    ClearAlarm(stAlarm, ALARM_SYNCH_ONLY);
    TrimLog(c, TRIM_EVENT_TIME_SET);
    ArmWarmUp(c, now);
    c.bRunning = true;
    if (c.lVoltageFileTime == 0) c.lVoltageFileTime = now + kVoltageFileFirstS;
    c.nSkip = 8;
    ReleaseSample();
    c.eState = CLOCK_STEP;
    return;
  }
  // A time set by hand is stepped at once and the own stratum becomes the sample's stratum + 1.
  if (s.bySource == kSourceManual) {
    PrintLogMsg(LOG_TYPE_INFO, "P_Clock: Time has been set by hand!");
    TrimLog(c, TRIM_EVENT_TIME_SET);
    byStratumORB.store(static_cast<uint8_t>(s.byStratum + 1), std::memory_order_relaxed);
    ReleaseSample();
    c.nSkip = 1;
    c.eState = CLOCK_STEP;
    return;
  }
  // Initial phase: in RTC mode 1 the first two samples are stepped. After that the phase ends, and
  // outside the regulate mode the sample is applied by catch-up without evaluation.
  if (!c.bRunning) {
    ++c.nInitial;
    const uint8_t mode = c.stTime.byRTCMode;
    if (mode == kRtcModeStepFirst && c.nInitial <= 2) {
      TrimLog(c, TRIM_EVENT_TIME_SET);
      ReleaseSample();
      c.eState = CLOCK_STEP;
      return;
    }
    c.bRunning = true;
    if (mode != kRtcModeRegulate) {
      TrimLog(c, TRIM_EVENT_TIME_SET);
      PrintLogMsg(LOG_TYPE_INFO, "P_Clock: Initial time adjustment!");
      ArmWarmUp(c, now);
      c.lSourceTimeout = SourceTimeoutFrom(c, now);
      c.lVoltageFileTime = now + kVoltageFileFirstS;
      ReleaseSample();
      c.eState = CLOCK_CATCH_UP;
      return;
    }
  }
  const int64_t offsetMs = TotalNs(s.stOffset) / 1000000;
  // The offset is compared in ms; e.g. limit 1000 and offset 1.5 s raises the synch-only alarm,
  // publishes the offset and leaves the clock unchanged.
  if (c.stTime.lSynchOnlyOfs != 0 && std::llabs(offsetMs) > int64_t{c.stTime.lSynchOnlyOfs}) {
    ReleaseSample();
    SetAlarm(stAlarm, ALARM_SYNCH_ONLY);
    PublishCorrection(s.stOffset);
    plat::SleepMs(kReloadWaitMs);
    c.eState = CLOCK_IDLE;
    return;
  }
  if (ClockPositionNs() >= kLateSampleNs) {
    ReleaseSample();
    c.eState = CLOCK_IDLE;
    return;
  }
  // A counted sample renews the source time-out before evaluation.
  ++c.nSamples;
  ClearAlarm(stAlarm, ALARM_SYNCH_ONLY);
  PublishLastInfo(now);
  PublishCorrection(s.stOffset);
  c.lSourceTimeout = SourceTimeoutFrom(c, now);
  c.eState = CLOCK_EVALUATE;
}

namespace {

// The jitter is the change of the ns offset since the previous NTP sample, wrapped to half a
// second. The correction comes from NtpCorrection; an NTP sample skips the jitter filter and goes
// straight to drift.
void EvaluateNtp(tstClock& c) {
  const tstTimeS_NS& offset = c.stSample.stOffset;
  c.stJitter.lJitterNs = WrapHalfSecond(int64_t{c.stJitter.lPrevOffsetNs} - offset.lNs);
  c.stJitter.lPrevOffsetNs = offset.lNs;
  PublishJitter(c.stJitter.lJitterNs);
  c.stCorr = NtpCorrection(offset, c.stJitter.lJitterNs);
  if (offset.lSec != 0 || std::llabs(TotalNs(c.stCorr)) > BIG_CORRECTION_NS) {
    PrintLogMsgF(LOG_TYPE_INFO, "P_Clock: NTP big correction %lis %06lius %i!", static_cast<long>(c.stCorr.lSec),
                 static_cast<long>(c.stCorr.lNs / 1000), static_cast<int>(c.nSkip));
  }
  Stratum(c, SAMPLE_TYPE_NTP, offset);
  c.stJitter.byQuality = QualityFromReach(byNtpReach.load(std::memory_order_relaxed));
  SetSourceQuality(c.stJitter.byQuality);
  c.eState = CLOCK_DRIFT;
}

void EvaluateBig(tstClock& c) {
  const tstTimeS_NS& offset = c.stSample.stOffset;
  tstTimeS_NS diff{};
  // An accepted big offset keeps the full sample offset as correction, set in StepIdle; a rejected
  // one is dropped.
  const bool accepted = VerifyBigOffset(offset, &c.stBig, &diff);
  PrintLogMsgF(LOG_TYPE_INFO, "P_Clock: Verify big dev %lis %06lius %lis %06lius!", static_cast<long>(diff.lSec),
               static_cast<long>(diff.lNs / 1000), static_cast<long>(offset.lSec),
               static_cast<long>(offset.lNs / 1000));
  if (accepted) {
    c.eState = CLOCK_DRIFT;
    return;
  }
  ReleaseSample();
  c.eState = CLOCK_IDLE;
}

void EvaluateInWindow(tstClock& c) {
  // Every WINDOW_ADAPT_SAMPLES counted samples the window is adapted from the share that fell
  // inside it, and both counters restart.
  if (c.nSamples >= WINDOW_ADAPT_SAMPLES) {
    const uint32_t window = AdaptWindow(c.lWindowUs, c.nInWindow);
    c.nSamples = 0;
    c.nInWindow = 0;
    if (window != c.lWindowUs) {
      c.lWindowUs = window;
      TrimLog(c, TRIM_EVENT_WINDOW);
    }
  }
  const tstWindowCorrection corr = WindowCorrection(c.stSample.stOffset.lNs, c.lWindowUs, c.nSkip);
  if (corr.bSkipToOne) c.nSkip = 1;
  if (corr.bInWindow) ++c.nInWindow;
  // The correction is replaced by the window's result and holds nanoseconds only.
  c.stCorr = {0, corr.lCorrNs};
  if (corr.nBigLog != 0) {
    PrintLogMsgF(LOG_TYPE_INFO, "P_Clock: big correction %i %lis %06lius %i!", corr.nBigLog, 0L,
                 static_cast<long>(corr.lCorrNs / 1000), static_cast<int>(c.nSkip));
  }
  Stratum(c, SAMPLE_TYPE_FULL, c.stSample.stOffset);
  // The big-offset verification starts over from this correction.
  c.stBig = {c.stCorr, false};
  c.eState = CLOCK_FILTER;
}

}  // namespace

void StepEvaluate(tstClock& c) {
  const tstTimeS_NS& offset = c.stSample.stOffset;
  if (c.stSample.byType == SAMPLE_TYPE_NTP) {
    EvaluateNtp(c);
  } else if (offset.lSec != 0 || std::llabs(int64_t{offset.lNs}) > kBigOffsetNs) {
    EvaluateBig(c);
  } else {
    EvaluateInWindow(c);
  }
}

void StepFilter(tstClock& c) {
  const tstClockSample& s = c.stSample;
  const uint32_t maxDrift = c.stQuartz.lMaxCorrDrift;
  // GPS, partner and external sources use the high-quality filter and DCF the low-quality one; any
  // other source is logged and left unfiltered.
  if (s.bySource == kSourceGps || s.bySource == kSourcePartner || s.bySource == kSourceExternal) {
    // A partner that follows NTP is exempt from the jump log.
    const bool partnerOnNtp = s.bySource == kSourcePartner && bySourceLink.load(std::memory_order_relaxed) == kSourceNtp;
    const int64_t jump = int64_t{s.stOffset.lNs} - c.lExpectedSlewNs;
    if (s.stOffset.lSec == 0 && std::llabs(jump) > kHqJumpNs && !partnerOnNtp) {
      PrintLogMsgF(LOG_TYPE_INFO, "P_Clock: HQ source time jump %lius!", static_cast<long>(jump / 1000));
    }
    NsJitterFilterHQSource(s.stOffset.lNs, kFilterFactor, maxDrift, s.bySource, &c.stJitter);
  } else if (s.bySource == kSourceDcf) {
    NsJitterFilterLQSource(s.stOffset.lNs, kFilterFactor, maxDrift, &c.stJitter);
  } else {
    PrintLogMsgF(LOG_TYPE_ERROR, "P_Clock: Unknown source %d!", static_cast<int>(s.bySource));
  }
  PublishJitter(c.stJitter.lJitterNs);
  SetSourceQuality(c.stJitter.byQuality);
  c.eState = CLOCK_DRIFT;
}
