// The sample of a second from the receiver or NTP, and the supervision of
// the primary source with NTP as backup.
#include <cstdlib>

#include "daemon/core/alarms.h"
#include "daemon/core/daemon_state.h"
#include "daemon/time/time_alarms.h"
#include "daemon/time/time_dcf_input.h"
#include "daemon/time/time_ntp.h"
#include "daemon/time/time_offset.h"
#include "daemon/time/time_publish.h"
#include "daemon/time/time_sample.h"
#include "daemon/time/time_set.h"
#include "daemon/time/time_shared.h"
#include "daemon/time/time_steps.h"
#include "src/orblog/orb_log.h"

namespace {

// A GPS telegram off by this much makes the sample itself; nearer the
// FPGA phase does.
constexpr int64_t kGpsTelegramLimitNs = 50 * NS_PER_MS;
// Whole-second bound handed to ChooseFullSample: a GPS offset beyond it makes the telegram the
// sample even when a phase was measured.
constexpr int32_t kGpsMaxSeconds = 2145;
// A phase sample counts as full after a second-1 sample from the phase
// while it stays this near.
constexpr int32_t kPhaseFullLimitNs = 50000;

// A phase-only sample from the measured phase.
void PhaseSample(tstTimeState& state) {
  tstTimeWork& work = state.stWork;
  int32_t ns = 0;
  // Without a phase, or with one not within one second, the work stays of type none, which
  // TimeSupervise treats as no sample.
  if (!work.bPhase || !PhaseOffsetNs(work.llPhaseNs, state.stTime.lSourceOffset_ns, &ns)) return;
  work.lOffsetS = 0;
  work.lOffsetNs = ns;
  work.bySource = state.stTime.bySourceType;
  // Full only while the last telegram second used the phase and |ns| < 50000, e.g. 30000 ns is
  // then full while 60000 ns stays a phase sample.
  work.byType = state.bFpgaPhaseUsed && std::abs(ns) < kPhaseFullLimitNs ? SAMPLE_TYPE_FULL : SAMPLE_TYPE_PHASE;
}

// The full sample of second 1 from the receiver's record.
void TelegramSample(tstTimeState& state) {
  tstTimeWork& work = state.stWork;
  const tstTimeConfig& time = state.stTime;
  tstDCFRecord record;
  // A missing record leaves the second without a sample and keeps bFpgaPhaseUsed from before.
  if (!ReadDCFRecord(DCF_INPUT_RECEIVER, &record)) return;
  PublishReceiverRecord(record);
  state.byReceiverLeap = record.lLeap == 1 ? 1 : 0;
  const int64_t offset = RecordOffsetNs(record, time.lSourceOffset_s, time.lSourceOffset_ns);
  eFullSampleFrom from = eFullSampleFrom::kTelegram;
  // Only GPS may replace the telegram by the phase; other receiver sources always use the
  // telegram.
  if (time.bySourceType == SOURCE_GPS) {
    from = ChooseFullSample(offset, work.bPhase, kGpsTelegramLimitNs, kGpsMaxSeconds);
  }
  int32_t phaseNs = 0;
  // A phase that cannot be converted gives no full sample at all rather than a fall-back to the
  // telegram.
  if (from == eFullSampleFrom::kPhase && !PhaseOffsetNs(work.llPhaseNs, time.lSourceOffset_ns, &phaseNs)) {
    from = eFullSampleFrom::kNone;
  }
  // Set before the early return, so a second without a sample also ends the phase run that
  // PhaseSample checks.
  state.bFpgaPhaseUsed = from == eFullSampleFrom::kPhase;
  if (from == eFullSampleFrom::kNone) return;
  if (from == eFullSampleFrom::kPhase) {
    work.lOffsetS = 0;
    work.lOffsetNs = phaseNs;
    work.bySource = SOURCE_GPS;
  } else {
    const tstSplitOffset split = SplitNearest(offset);
    work.lOffsetS = split.lSeconds;
    work.lOffsetNs = split.lNs;
    // The source code marks the measurement: SOURCE_DCF77 for the telegram, SOURCE_GPS for the
    // phase.
    work.bySource = SOURCE_DCF77;
  }
  work.byType = SAMPLE_TYPE_FULL;
}

}  // namespace

void TimeSelect(tstTimeState& state) {
  // A pending manual time takes the whole second, and ApplyManualTime decides the next state.
  if (TakeConfigChanged(CFG_CHANGED_MANUAL_TIME)) {
    ApplyManualTime(state);
    return;
  }
  // The work is reset each second, so no earlier sample carries over.
  state.stWork = tstTimeWork{};
  const uint8_t source = state.stTime.bySourceType;
  if (source == SOURCE_DCF77 || source == SOURCE_GPS) {
    // The phase is read once here and used by both PhaseSample and TelegramSample.
    state.stWork.bPhase = ReadDCFPhase(DCF_INPUT_RECEIVER, &state.stWork.llPhaseNs);
    WriteReceiverSeason(state.stTime.bySourceSeason);
    state.nState = TIME_RECEIVER;
  } else if (source == SOURCE_NTP) {
    state.nState = TIME_NTP;
  } else {
    state.nState = TIME_HANDOVER;
  }
}

void TimeReceiver(tstTimeState& state) {
  // Defaults for both sample paths: no sample and reference stratum.
  state.stWork.byType = SAMPLE_TYPE_NONE;
  state.stWork.byStratum = STRATUM_REFERENCE;
  if (!IsTelegramSecond(state.llSecond)) {
    PhaseSample(state);
  } else {
    TelegramSample(state);
  }
  state.nState = TIME_SUPERVISE;
}

void TimeSupervise(tstTimeState& state) {
  // Any sample restores the primary source: it ends the backup alarm and state and rearms the
  // source timeout.
  if (state.stWork.byType != SAMPLE_TYPE_NONE) {
    if (IsAlarmSet(stAlarm, ALARM_NTP_BACKUP)) {
      PrintLogMsg(LOG_TYPE_INFO, "P_Time: Switch to primary timesource");
      ClearAlarm(stAlarm, ALARM_NTP_BACKUP);
    }
    state.llLastSampleTime = state.llSecond;
    state.nSourceTimeout = SourceTimeoutSeconds(state.stTime);
    ClearORBState(ORB_STATE_NTP_BACKUP);
    state.nState = TIME_HANDOVER;
    return;
  }
  // Already on backup, the alarm is kept set and the second goes to the NTP sample.
  if (TestORBState(ORB_STATE_NTP_BACKUP)) {
    SetAlarm(stAlarm, ALARM_NTP_BACKUP);
    state.nState = TIME_NTP;
    return;
  }
  // Switches when the NTP peers are better by more than one, e.g. peers at 2 against own stratum 4
  // switch, against 3 they do not; with peer stratum 16 it needs own stratum above 17.
  if (state.byNTPPeerStratum + 1 < byStratumORB.load(std::memory_order_relaxed)) {
    SetORBState(ORB_STATE_NTP_BACKUP);
    PrintLogMsg(LOG_TYPE_INFO, "P_Time: Switch to NTP as backup");
  }
  state.nState = TIME_HANDOVER;
}

void TimeNTPSample(tstTimeState& state) {
  tstTimeWork& work = state.stWork;
  tstNTPSample sample;
  // A slave with a chosen peer uses the last status query instead of the device, and the sample
  // time is that query's time, not this second.
  if (TestORBState(ORB_STATE_RED_SLAVE) && state.bSlavePeer) {
    // A slave follows the NTP peer of the last status query.
    const tstSplitOffset split = SplitNearest(static_cast<int64_t>(state.lSlavePeerOffsetUs) * NS_PER_US);
    work.lOffsetS = split.lSeconds;
    work.lOffsetNs = split.lNs;
    work.byStratum = state.bySlavePeerStratum;
    work.bySource = SOURCE_NTP;
    work.byType = SAMPLE_TYPE_NTP_BACKUP;
    state.llLastSampleTime = state.llNTPQueryTime;
  } else if (GetNTPSample(&sample) == 0) {
    work.lOffsetS = sample.lOffsetS;
    // The seconds are taken as delivered; the microseconds are scaled in 64 bits and cast, not
    // re-split.
    work.lOffsetNs = static_cast<int32_t>(sample.lOffsetUs * NS_PER_US);
    work.byStratum = sample.byStratum;
    work.bySource = SOURCE_NTP;
    work.byType = sample.bySampleType;
    byNtpReach.store(sample.byReach, std::memory_order_relaxed);
  } else {
    // A failed device read gives no sample and unsynchronised stratum.
    work.byStratum = STRATUM_UNSYNCHRONISED;
    work.byType = SAMPLE_TYPE_NONE;
  }
  // The timeout is rearmed whether or not a sample was read.
  state.nSourceTimeout = SourceTimeoutSeconds(state.stTime);
  state.nState = TIME_HANDOVER;
}
