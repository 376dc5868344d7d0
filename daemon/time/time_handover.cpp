// The hand-over of a second's sample to P_Clock, the partner's sample and
// the offset check of a slave, and the status that follows: time set, NTP
// alarm, synchronisation.
#include <cstdlib>

#include "daemon/core/alarms.h"
#include "daemon/core/daemon_state.h"
#include "daemon/hw/hw_gpio.h"
#include "daemon/time/time_alarms.h"
#include "daemon/time/time_dcf_input.h"
#include "daemon/time/time_offset.h"
#include "daemon/time/time_publish.h"
#include "daemon/time/time_sample.h"
#include "daemon/time/time_set.h"
#include "daemon/time/time_shared.h"
#include "daemon/time/time_slave.h"
#include "daemon/time/time_steps.h"

namespace {

// The partner's telegram makes the sample when it is off by this much.
constexpr int64_t kPartnerTelegramLimitNs = 500 * NS_PER_MS;
constexpr int32_t kPartnerMaxSeconds = 2145;

// Marks the sample as posted for TimeTimeOK and remembers its source, which later no-sample
// publications report.
void Post(tstTimeState& state) {
  tstTimeWork& work = state.stWork;
  PostTimeSample(work.lOffsetS, work.lOffsetNs, work.byStratum, work.bySource, work.byType);
  work.bPosted = true;
  state.byLastSource = work.bySource;
  PublishPostedSample(work.bySource, work.byType, work.lOffsetS, work.lOffsetNs);
}

// The partner's sample of second 1: its telegram, or the phase when the
// telegram is within 500 ms.
void PartnerTelegram(tstTimeWork& work) {
  tstDCFRecord record;
  if (!ReadDCFRecord(DCF_INPUT_LINK, &record)) return;
  // A full sample from the telegram keeps the whole offset, split into seconds and nanoseconds.
  const int64_t offset = RecordOffsetNs(record, 0, 0);
  const eFullSampleFrom from = ChooseFullSample(offset, work.bPhase, kPartnerTelegramLimitNs, kPartnerMaxSeconds);
  if (from == eFullSampleFrom::kTelegram) {
    const tstSplitOffset split = SplitNearest(offset);
    work.lOffsetS = split.lSeconds;
    work.lOffsetNs = split.lNs;
  } else if (from != eFullSampleFrom::kPhase || !PhaseOffsetNs(work.llPhaseNs, 0, &work.lOffsetNs)) {
    return;
  }
  work.byType = SAMPLE_TYPE_FULL;
}

}  // namespace

// A slave works out its stratum here, then either reads the link phase for TimePartner (master OK)
// or goes straight to the offset check with a zero nanosecond offset; a master posts its own
// sample or publishes that there is none.
void TimeHandover(tstTimeState& state) {
  tstTimeWork& work = state.stWork;
  if (TestORBState(ORB_STATE_RED_SLAVE)) {
    // The stratum is read, changed by CalcSlaveStratum and stored back, so the value from the last
    // second feeds this one.
    uint8_t stratum = byStratumSource.load(std::memory_order_relaxed);
    CalcSlaveStratum(&stratum, work.byStratum, work.byType, work.lOffsetS, work.lOffsetNs,
                     state.llLastSampleTime, state.llSecond, state.stTime);
    byStratumSource.store(stratum, std::memory_order_relaxed);
    if (bMasterOk.load(std::memory_order_relaxed)) {
      work.bPhase = ReadDCFPhase(DCF_INPUT_LINK, &work.llPhaseNs);
      state.nState = TIME_PARTNER;
    } else {
      work.lOffsetNs = 0;
      state.nState = TIME_SLAVE_CHECK;
    }
    return;
  }
  // Only a master with a sample clears the source time-out alarm; without a sample the alarm is
  // left as it is.
  if (work.byType != SAMPLE_TYPE_NONE) {
    ClearAlarm(stAlarm, ALARM_SOURCE_TIMEOUT);
    Post(state);
    state.nState = TIME_TIME_OK;
    return;
  }
  PublishNoSample(state.byLastSource);
  state.nState = TIME_NTP_ALARM;
}

void TimePartner(tstTimeState& state) {
  tstTimeWork& work = state.stWork;
  const bool phase = work.bPhase;
  const int64_t phaseNs = work.llPhaseNs;
  // The work is reset so that nothing from the slave's own sample reaches the partner's sample;
  // only the phase read in TimeHandover is kept.
  work = tstTimeWork{};
  work.bPhase = phase;
  work.llPhaseNs = phaseNs;
  // Outside second 1 only a phase sample is possible; second 1 tries the telegram for a full
  // sample.
  if (!IsTelegramSecond(state.llSecond)) {
    if (phase && PhaseOffsetNs(phaseNs, 0, &work.lOffsetNs)) work.byType = SAMPLE_TYPE_PHASE;
  } else {
    PartnerTelegram(work);
  }
  if (work.byType != SAMPLE_TYPE_NONE) {
    work.bySource = SOURCE_PARTNER;
    // The partner's sample carries the link's stratum, not the one computed for this device.
    work.byStratum = byStratumLink.load(std::memory_order_relaxed);
    Post(state);
  } else {
    PublishNoSample(state.byLastSource);
  }
  state.nState = TIME_SLAVE_CHECK;
}

void TimeSlaveCheck(tstTimeState& state) {
  CheckSlaveOffset(state, state.llSecond);
  state.nState = TIME_TIME_OK;
}

void TimeTimeOK(tstTimeState& state) {
  const tstTimeWork& work = state.stWork;
  // Only a posted sample of a type above phase-only can set the time state, and only when its
  // offset is below lMaxOffTimeOK.
  if (work.bPosted && work.byType > SAMPLE_TYPE_PHASE &&
      std::llabs(SlaveOffsetUs(work.lOffsetS, work.lOffsetNs)) < state.stTime.lMaxOffTimeOK) {
    SetORBState(ORB_STATE_TIME_SET);
  }
  state.nState = TIME_NTP_ALARM;
}

void TimeNTPAlarm(tstTimeState& state) {
  // A peer stratum below unsynchronised clears alarm 19 and reloads the counter; the alarm is
  // raised only after NTP has started and the counter has run down to 0 or below.
  if (state.byNTPSysPeerStratum < STRATUM_UNSYNCHRONISED) {
    ClearAlarm(stAlarm, ALARM_NTP_NO_PEER);
    state.nNTPAlarmCounter = TIME_NTP_ALARM_COUNT;
  } else if (state.bNTPStarted && state.nNTPAlarmCounter <= 0) {
    SetAlarm(stAlarm, ALARM_NTP_NO_PEER);
  }
  state.nState = TIME_SYNCH;
}

void TimeSynch(tstTimeState& state) {
  // While the ORB stratum is below the maximum, synchronisation holds and the hold counter is
  // reloaded; the loss is declared only once nSynchCounter is at or below 0, so the status stays
  // while the counter is above 0.
  if (byStratumORB.load(std::memory_order_relaxed) < state.stTime.byMaxStratum) {
    ClearAlarm(stAlarm, ALARM_NOT_SYNCHRONISED);
    SetSynchLED(true);
    SetORBState(ORB_STATE_SYNCHRONISED);
    state.nSynchCounter = TIME_SYNCH_HOLD;
  } else if (state.nSynchCounter <= 0) {
    SetAlarm(stAlarm, ALARM_NOT_SYNCHRONISED);
    SetSynchLED(false);
    ClearORBState(ORB_STATE_SYNCHRONISED);
  }
  state.nState = TIME_NTP_WATCH;
}
