// The correction side of the clock discipline: the step of whole seconds
// (15), the fast catch-up (2, 3) and the slew (8, 11).
#include <cstdlib>

#include "daemon/core/daemon_state.h"
#include "daemon/hw/hw_fpga_regs.h"
#include "daemon/time/clock_adjust.h"
#include "daemon/time/clock_machine.h"
#include "daemon/time/clock_publish.h"
#include "daemon/time/correct_time.h"
#include "daemon/time/time_sample.h"
#include "daemon/time/time_shared.h"
#include "platform/clock.h"

namespace {

constexpr int64_t kPollMs = 10;
constexpr int64_t kStepFromNs = 400001000;
constexpr int64_t kStepUntilNs = 599999000;
constexpr int64_t kCatchUpAtNs = 750000000;
constexpr int64_t kSlewAtNs = 150000000;
constexpr int64_t kCatchUpEndWaitMs = 200;
constexpr uint32_t kCatchUpMaxNs = 50000000;
constexpr uint32_t kSlewLimitS = 1810;
constexpr uint32_t kSlowCatchUp = 110000;
constexpr uint32_t kSlewDecayPeriod = 16;
constexpr uint8_t kSlewDecayWrap = 120;
constexpr uint8_t kSourceNtp = 3;
constexpr uint8_t kSourceManual = 10;

uint8_t PendingType() { return stTimeSample.bySampleType.load(std::memory_order_acquire); }

// A phase sample during a correction goes through the high-quality filter.
void FilterPhaseSample(tstClock& c, uint32_t factor) {
  if (PendingType() != SAMPLE_TYPE_PHASE) return;
  const int32_t ns = stTimeSample.lOffsetNs.load(std::memory_order_relaxed);
  const uint8_t source = stTimeSample.bySource.load(std::memory_order_relaxed);
  NsJitterFilterHQSource(ns, factor, c.stQuartz.lMaxCorrDrift, source, &c.stJitter);
  PublishJitter(c.stJitter.lJitterNs);
  ReleaseSample();
}

// Books one second of slewing at the programmed interval on the expected
// slew and the previous offset of the jitter filter (in the sign of the
// accumulated correction).
void BookSlewSecond(tstClock& c, uint32_t interval) {
  const uint32_t period = interval & ~ADJUST_ADVANCE;
  if (period == 0) return;
  const int32_t amount = static_cast<int32_t>(NS_PER_SECOND / period);
  const int32_t signedAmount = (interval & ADJUST_ADVANCE) != 0 ? -amount : amount;
  c.lExpectedSlewNs += signedAmount;
  c.stJitter.lPrevOffsetNs += signedAmount;
}

void EndCorrection(tstClock& c) {
  StopSlewing(c);
  ReleaseSample();
  c.eState = CLOCK_IDLE;
}

}  // namespace

void StepStep(tstClock& c) {
  const int64_t position = ClockPositionNs();
  if (position < kStepFromNs || position > kStepUntilNs) {
    plat::DeviceClock().SleepUntilInSecond(kStepFromNs);
    return;
  }
  if (c.stCorr.lSec != 0) {
    CorrectSystemTime(c.stCorr.lSec, c.stCorr.lNs);
    c.stCorr.lSec = 0;
  }
  c.eState = CLOCK_CATCH_UP;
}

void StepCatchUp(tstClock& c) {
  if (ClockPositionNs() >= kCatchUpAtNs) {
    c.eState = CLOCK_CATCH_UP_PROGRAM;
    return;
  }
  FilterPhaseSample(c, 1);
  PublishCorrection(c.stCorr);
  plat::SleepMs(kPollMs);
}

void StepCatchUpProgram(tstClock& c) {
  const uint32_t interval = CalcAdjustInterval(&c.stCorr, &c.stAcc, kCatchUpMaxNs);
  if (interval == 0) {
    ClearORBState(ORB_STATE_SLEWING);
    plat::SleepMs(kCatchUpEndWaitMs);
    EndCorrection(c);
    return;
  }
  if (!TestORBState(ORB_STATE_SLEWING)) {
    c.stJitter.byQuality = DecayQuality(c.stJitter.byQuality, c.stSample.bySource, kSlewDecayPeriod,
                                        kSlewDecayWrap, &c.nDecayPasses);
    SetSourceQuality(c.stJitter.byQuality);
  }
  SetORBState(ORB_STATE_SLEWING);
  SetAdjustInterval(static_cast<int32_t>(interval));
  c.lAdjustInterval = interval;
  // The next second's phase samples, then the next programming.
  plat::DeviceClock().SleepUntilInSecond(0);
  c.eState = CLOCK_CATCH_UP;
}

void StepSlew(tstClock& c) {
  if (QuartzReloadRaised()) {
    StopSlewing(c);
    ReleaseSample();
    c.eState = CLOCK_RELOAD;
    return;
  }
  if (c.nSlewSeconds > 0) {
    if (c.stSample.bySource == kSourceManual) return EndCorrection(c);
    if (c.nSlewSeconds > kSlewLimitS && c.stTime.lCatchUp > kSlowCatchUp) return EndCorrection(c);
    if (PendingType() == SAMPLE_TYPE_FULL) {
      // A time set by hand is never dropped: the slew ends and the idle
      // state takes the sample.
      const bool by_hand = stTimeSample.bySource.load(std::memory_order_relaxed) == kSourceManual;
      if (by_hand || ++c.nSlewFullSamples >= 2) {
        // The new sample is left in the mailbox for the idle state.
        StopSlewing(c);
        c.eState = CLOCK_IDLE;
        return;
      }
      ReleaseSample();
    }
  }
  if (ClockPositionNs() < kSlewAtNs) plat::DeviceClock().SleepUntilInSecond(kSlewAtNs);
  const uint32_t interval = CalcAdjustInterval(&c.stCorr, &c.stAcc, c.stTime.lCatchUp);
  if (interval == 0) return EndCorrection(c);
  SetORBState(ORB_STATE_SLEWING);
  SetAdjustInterval(static_cast<int32_t>(interval));
  c.lAdjustInterval = interval;
  BookSlewSecond(c, interval);
  PublishCorrection(c.stCorr);
  c.lSlewSecond = ClockNow();
  c.eState = CLOCK_SLEW_SECOND;
}

void StepSlewSecond(tstClock& c) {
  if (ClockNow() > c.lSlewSecond && ClockPositionNs() >= kSlewAtNs) {
    if (c.stSample.bySource != kSourceNtp) {
      c.stJitter.byQuality = DecayQuality(c.stJitter.byQuality, c.stSample.bySource, kSlewDecayPeriod,
                                          kSlewDecayWrap, &c.nDecayPasses);
      SetSourceQuality(c.stJitter.byQuality);
    }
    ++c.nSlewSeconds;
    c.eState = CLOCK_SLEW;
    return;
  }
  FilterPhaseSample(c, 2);
  plat::SleepMs(kPollMs);
}
