// The second boundary of the time thread's running loop, the wait for the
// clock discipline, and the RTC difference and trim.
#include <sys/time.h>

#include "daemon/core/alarms.h"
#include "daemon/core/daemon_state.h"
#include "daemon/hw/hw_fram.h"
#include "daemon/time/time_alarms.h"
#include "daemon/time/time_dcf_input.h"
#include "daemon/time/time_leap.h"
#include "daemon/time/time_ntp_status.h"
#include "daemon/time/time_offset.h"
#include "daemon/time/time_publish.h"
#include "daemon/time/time_rtc.h"
#include "daemon/time/time_sample.h"
#include "daemon/time/time_set.h"
#include "daemon/time/time_shared.h"
#include "daemon/time/time_steps.h"
#include "platform/clock.h"

namespace {

constexpr int64_t kSlewWaitMs = 10;
constexpr int64_t kChangeWaitMs = 1000;
constexpr int64_t kSecondWorkMs = 50;
// The work of a second is done within its first 70 ms.
constexpr int64_t kSecondWindowUs = 70000;
constexpr int kSecondsPerMinute = 60;
constexpr int kSecondOfTelegram = 1;

void CountDown(int& counter) {
  if (counter > 0) --counter;
}

// New time settings: reloaded, P_Clock told, the alarms of the old source
// cleared; a change to or from NTP needs the NTP daemon restarted.
void TakeSettingsChange(tstTimeState& state) {
  const bool wasNTP = state.stTime.bySourceType == SOURCE_NTP;
  LoadTimeSettings(state);
  RaiseQuartzReload();
  ClearAlarm(stAlarm, ALARM_SLAVE_OFFSET);
  ClearAlarm(stAlarm, ALARM_SOURCE_TIMEOUT);
  ClearAlarm(stAlarm, ALARM_NTP_BACKUP);
  plat::SleepMs(kChangeWaitMs);
  // The NTP daemon's restart request (served in state 19).
  if (wasNTP != (state.stTime.bySourceType == SOURCE_NTP)) RaiseConfigChanged(CFG_CHANGED_NTP);
  state.stWork.bPhase = false;
  state.bFpgaPhaseUsed = false;
  state.nState = TIME_WAIT_SLEW;
}

// The work at the start of a second.
void StartOfSecond(tstTimeState& state, int64_t second) {
  state.llSecond = second;
  LeapSecondStep(state, second, NTPLeapIndicator());
  PollDCFSecondCounter(DCF_INPUT_LINK);
  if (TestORBState(ORB_STATE_RED_MASTER) && second % kSecondsPerMinute == kSecondOfTelegram) {
    tstDCFRecord record;
    if (ReadDCFRecord(DCF_INPUT_LINK, &record)) PublishLinkRecord(record);
  }
  PollDCFSecondCounter(DCF_INPUT_RECEIVER);
  PublishStratumAndRedState();
  CountDown(state.nNTPAlarmCounter);
  CountDown(state.nSynchCounter);
  CountDown(state.nNTPQueryCounter);
  CountDown(state.nSourceTimeout);
  CountDown(state.nRTCDiffCounter);
  plat::SleepMs(kSecondWorkMs);
  state.nState = TIME_SELECT;
}

}  // namespace

void TimeWaitSlew(tstTimeState& state) {
  if (TestORBState(ORB_STATE_SLEWING)) {
    plat::SleepMs(kSlewWaitMs);
    return;
  }
  state.nSourceTimeout = SourceTimeoutSeconds(state.stTime);
  state.nNTPAlarmCounter = TIME_NTP_ALARM_COUNT;
  state.nSynchCounter = TIME_SYNCH_COUNT;
  state.nNTPQueryCounter = TIME_NTP_QUERY_COUNT;
  state.nState = TIME_SECOND;
}

void TimeSecond(tstTimeState& state) {
  if (TakeConfigChanged(CFG_CHANGED_TIME)) {
    TakeSettingsChange(state);
    return;
  }
  timeval now{};
  plat::GetTimeOfDay(&now);
  // Once per second: the work may end within the window of its own second.
  if (now.tv_usec < kSecondWindowUs && static_cast<int64_t>(now.tv_sec) != state.llSecond) {
    StartOfSecond(state, now.tv_sec);
    return;
  }
  if (state.nRTCDiffCounter <= 0) {
    const bool known = state.stRTCDiff.tv_sec != 0 || state.stRTCDiff.tv_usec != 0;
    const int64_t change = SetRTCTimeDiff(&state.stRTCDiff);
    if (known) state.llDriftSum += change;
    state.nRTCDiffCounter = TIME_RTC_DIFF_COUNT;
    state.nState = TIME_RTC_TRIM;
    return;
  }
  plat::DeviceClock().SleepUntilInSecond(0);
}

void TimeAfterStep(tstTimeState& state) {
  if (stTimeSample.bySampleType.load(std::memory_order_acquire) != SAMPLE_TYPE_NONE) {
    plat::SleepMs(kSlewWaitMs);
    return;
  }
  // A new reference for the RTC difference: the step is no drift.
  SetRTCTimeDiff(&state.stRTCDiff);
  SetORBState(ORB_STATE_TIME_SET);
  state.nSynchCounter = TIME_SYNCH_COUNT;
  state.nRTCDiffCounter = TIME_RTC_DIFF_COUNT;
  state.nState = TIME_NTP_ALARM;
}

void TimeRTCTrim(tstTimeState& state) {
  const int64_t now = SystemSeconds();
  if (!state.bTrimStarted) {
    // The first difference holds what the RTC start left over, not drift.
    state.bTrimStarted = true;
    state.llTrimStart = now;
    state.llDriftSum = 0;
  } else if (now - state.llTrimStart >= RTC_TRIM_INTERVAL) {
    int8_t stored = 0;
    const bool trimRead = ReadRTCTrim(stored) == 0;
    SaveRTCTrim(NextRTCTrim(state.llDriftSum, now - state.llTrimStart, trimRead, stored));
    state.llTrimStart = now;
    state.llDriftSum = 0;
  }
  state.nState = TIME_SECOND;
}
