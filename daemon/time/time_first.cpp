// The first acquisition of the time thread: settings, the RTC, and the first
// time from the operator, the partner, the receiver or NTP.
#include <sys/time.h>

#include "daemon/core/alarms.h"
#include "daemon/core/control_state.h"
#include "daemon/core/daemon_state.h"
#include "daemon/hw/hw_fram.h"
#include "daemon/hw/hw_rtc.h"
#include "daemon/time/correct_time.h"
#include "daemon/time/time_alarms.h"
#include "daemon/time/time_dcf_input.h"
#include "daemon/time/time_offset.h"
#include "daemon/time/time_publish.h"
#include "daemon/time/time_rtc.h"
#include "daemon/time/time_sample.h"
#include "daemon/time/time_set.h"
#include "daemon/time/time_shared.h"
#include "daemon/time/time_steps.h"
#include "platform/clock.h"
#include "src/orblog/orb_log.h"

namespace {

constexpr int64_t kConfigWaitMs = 100;
constexpr int64_t kFirstPassMs = 100;
constexpr int64_t kChangeWaitMs = 1000;
constexpr int64_t kValidWaitMs = 900;
constexpr int kLinkUpBit = 0x4;
// Passes with a link before NTP is asked for a first time.
constexpr uint8_t kNTPLinkPasses = 100;

// A negative link word counts as down, whatever its bits are.
bool LinkUp(const std::atomic<int>& link) {
  const int word = link.load(std::memory_order_relaxed);
  return word >= 0 && (word & kLinkUpBit) != 0;
}

// Goes through nanoseconds, so us must stay below about 9.2e15 for the product to fit in int64_t.
timeval FromMicros(int64_t us) {
  const tstSplitOffset split = SplitFloor(us * NS_PER_US);
  return timeval{split.lSeconds, static_cast<suseconds_t>(split.lNs / NS_PER_US)};
}

// {2, 500000} gives 2500000 µs.
int64_t Micros(const timeval& tv) { return static_cast<int64_t>(tv.tv_sec) * US_PER_S + tv.tv_usec; }

// The system time from the RTC and the saved difference, corrected by the
// drift since the last correction. The difference expected after the step
// becomes the reference of the next RTC difference.
void StepFromRTC(tstTimeState& state, const timeval& saved) {
  uint32_t lastCorrection = 0;
  ReadRTCLastCorrTime(lastCorrection);
  timeval current{0, 0};
  time_t rtc = 0;
  // Without an RTC difference, alarm 18 is raised and neither the system time nor the stored
  // reference changes.
  if (RTCReadTimeDiff(current, rtc) != 0) {
    SetAlarm(stAlarm, ALARM_NO_VALID_TIME);
    return;
  }
  int8_t trim = 0;
  const bool trimRead = ReadRTCTrim(trim) == 0;
  // The drift covers the RTC seconds since the last correction; the trim is passed together with
  // whether it could be read.
  const int64_t drift =
      RTCDriftCorrectionUs(static_cast<int64_t>(rtc) - static_cast<int64_t>(lastCorrection), trimRead, trim);
  const tstSplitOffset step = SplitFloor(RTCStepUs(saved, current, drift) * NS_PER_US);
  const int32_t ns = CorrectSystemTime(step.lSeconds, step.lNs);
  // A failed correction posts no sample, does not set ORB_STATE_TIME_SET and keeps the old
  // reference.
  if (ns == CORRECT_TIME_FAILED) return;
  PostTimeSample(0, ns, STRATUM_UNSYNCHRONISED, SOURCE_RTC, SAMPLE_TYPE_FULL);
  SetORBState(ORB_STATE_TIME_SET);
  // The next reference is the saved difference plus the drift just applied.
  state.stRTCDiff = FromMicros(Micros(saved) + drift);
}

}  // namespace

// Until the configuration is there, each pass only sleeps 100 ms and keeps the state; then the
// settings load once and the RTC check follows with a fresh start counter.
void TimeWaitConfig(tstTimeState& state) {
  if (!TestORBState(ORB_STATE_CONFIGURED)) {
    plat::SleepMs(kConfigWaitMs);
    return;
  }
  PublishTimeInfoStart();
  // Taken before the load, so a change made while it loads is seen later.
  ClearConfigChanged(CFG_CHANGED_TIME);
  LoadTimeSettings(state);
  RaiseQuartzReload();
  state.nStartCounter = TIME_START_COUNT;
  state.nState = TIME_RTC_CHECK;
}

void TakeRTCReading(tstTimeState& state, int readResult, time_t rtc) {
  if (readResult != 0) PrintLogMsg(LOG_TYPE_ERROR, "P_Time : No time from RTC");
  // An unreadable RTC and a time before kRtcDefaultTime are treated alike: alarm 18 is raised, the
  // chip is set to the default time, and the first acquisition follows without an RTC step.
  if (readResult != 0 || rtc < kRtcDefaultTime) {
    SetAlarm(stAlarm, ALARM_NO_VALID_TIME);
    // InitRTC leaves a running chip's time alone: the time is written as well.
    InitRTC(kRtcDefaultTime);
    RTCWriteTime(kRtcDefaultTime);
    state.nState = TIME_FIRST;
    return;
  }
  // With RTC mode 0 a valid RTC time is not used to step the system time.
  state.nState = state.stTime.byRTCMode != 0 ? TIME_FROM_RTC : TIME_FIRST;
}

void TimeRTCCheck(tstTimeState& state) {
  time_t rtc = 0;
  const int result = RTCReadTime(&rtc);
  TakeRTCReading(state, result, rtc);
}

void TimeFromRTC(tstTimeState& state) {
  timeval saved{0, 0};
  // An unreadable saved difference raises alarm 18 and stores a zero difference.
  if (ReadRTCDiff(saved) != 0) {
    SetAlarm(stAlarm, ALARM_NO_VALID_TIME);
    SaveRTCDiff(timeval{0, 0});
  }
  // A zero difference counts as none, so no step is made.
  if (saved.tv_sec != 0 || saved.tv_usec != 0) {
    StepFromRTC(state, saved);
  } else {
    PrintLogMsg(LOG_TYPE_ERROR, "P_Time : No RTC diff available");
    SetAlarm(stAlarm, ALARM_NO_VALID_TIME);
  }
  state.nState = TIME_FIRST;
}

void TimeFirst(tstTimeState& state) {
  if (LinkUp(nLink0State) || LinkUp(nLink1State)) ++state.byLinkPasses;
  const uint8_t source = state.stTime.bySourceType;
  // The change flag is only tested here; TimeWaitConfig clears it before it reloads.
  if (TestConfigChanged(CFG_CHANGED_TIME)) {
    plat::SleepMs(kChangeWaitMs);
    state.nState = TIME_WAIT_CONFIG;
    return;
  }
  // The manual-time flag is taken and applied; this pass ends without the sleep, and the state is
  // whatever ApplyManualTime leaves.
  if (TakeConfigChanged(CFG_CHANGED_MANUAL_TIME)) {
    ApplyManualTime(state);
    return;
  }
  // A slave takes its first time from the partner, whatever its source type.
  if (TestORBState(ORB_STATE_RED_SLAVE)) {
    FirstTimeFromInput(state, DCF_INPUT_LINK, SOURCE_PARTNER);
  } else if (source == SOURCE_DCF77 || source == SOURCE_GPS) {
    // The season record is written before each receiver attempt, so the receiver's telegrams are
    // read under the configured season.
    WriteReceiverSeason(state.stTime.bySourceSeason);
    FirstTimeFromInput(state, DCF_INPUT_RECEIVER, source);
  } else if (source == SOURCE_NTP && state.byLinkPasses > kNTPLinkPasses) {
    FirstTimeFromNTP(state);
  } else if (source != SOURCE_RTC || state.stTime.byRTCMode == 0) {
    plat::SleepMs(kFirstPassMs);
    return;
  }
  plat::SleepMs(kFirstPassMs);
  // Whether the attempt succeeded is not checked here; TimeWaitValid judges by the system time
  // alone.
  state.nState = TIME_WAIT_VALID;
}

void TimeWaitValid(tstTimeState& state) {
  // The time counts as valid once the system seconds pass TIME_VALID_AFTER, whichever source set
  // them.
  if (SystemSeconds() > TIME_VALID_AFTER) {
    ClearAlarm(stAlarm, ALARM_NO_VALID_TIME);
    plat::SleepMs(kChangeWaitMs);
    state.nRTCDiffCounter = TIME_RTC_DIFF_FIRST;
    state.nState = TIME_WAIT_SLEW;
    return;
  }
  // Each pass back to TIME_FIRST polls both second counters and uses up one start count.
  if (state.nStartCounter > 0) {
    PollDCFSecondCounter(DCF_INPUT_LINK);
    PollDCFSecondCounter(DCF_INPUT_RECEIVER);
    --state.nStartCounter;
    plat::SleepMs(kValidWaitMs);
    state.nState = TIME_FIRST;
    return;
  }
  // With the start counts used up, alarm 18 is raised and NTP is tried as a backup; if that fails,
  // a partner on the serial link is tried. The counter of 1 then allows one more ordinary pass
  // before this path comes again.
  SetAlarm(stAlarm, ALARM_NO_VALID_TIME);
  if (FirstTimeFromNTP(state)) {
    PrintLogMsg(LOG_TYPE_INFO, "P_Time: First time NTP as backup");
    if (!IsAlarmSet(stAlarm, ALARM_NTP_BACKUP)) SetAlarm(stAlarm, ALARM_NTP_BACKUP);
    SetORBState(ORB_STATE_NTP_BACKUP);
  } else if (TestORBState(ORB_STATE_RED_SERIAL_LINK)) {
    FirstTimeFromInput(state, DCF_INPUT_LINK, SOURCE_PARTNER);
  }
  plat::SleepMs(kValidWaitMs);
  state.nStartCounter = 1;
  state.nState = TIME_FIRST;
}
