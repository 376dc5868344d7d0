/*
 * Dispatches one pass of the time thread to the function of the current state. Each case returns
 * at once, so exactly one state function runs per call.
 */
#include "daemon/time/time_steps.h"

void TimeStep(tstTimeState& state) {
  switch (state.nState) {
    case TIME_WAIT_CONFIG: return TimeWaitConfig(state);
    case TIME_RTC_CHECK: return TimeRTCCheck(state);
    case TIME_FIRST: return TimeFirst(state);
    case TIME_FROM_RTC: return TimeFromRTC(state);
    case TIME_WAIT_VALID: return TimeWaitValid(state);
    case TIME_WAIT_SLEW: return TimeWaitSlew(state);
    case TIME_SECOND: return TimeSecond(state);
    case TIME_SELECT: return TimeSelect(state);
    case TIME_AFTER_STEP: return TimeAfterStep(state);
    case TIME_RECEIVER: return TimeReceiver(state);
    case TIME_SUPERVISE: return TimeSupervise(state);
    case TIME_NTP: return TimeNTPSample(state);
    case TIME_HANDOVER: return TimeHandover(state);
    case TIME_PARTNER: return TimePartner(state);
    case TIME_SLAVE_CHECK: return TimeSlaveCheck(state);
    case TIME_TIME_OK: return TimeTimeOK(state);
    case TIME_NTP_ALARM: return TimeNTPAlarm(state);
    case TIME_SYNCH: return TimeSynch(state);
    case TIME_NTP_WATCH: return TimeNTPWatch(state);
    case TIME_NTP_START: return TimeNTPStart(state);
    case TIME_RTC_TRIM: return TimeRTCTrim(state);
    // Any value outside the listed states, such as 4, which no state uses, restarts the
    // acquisition from waiting for the configuration.
    default: state.nState = TIME_WAIT_CONFIG; return;
  }
}
