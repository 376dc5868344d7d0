// The states of the time thread P_Time, one function each: it does the
// state's work on the thread's local state, waits as the state says (always
// less than a second, so the run flag is seen at least once a second) and
// names the next state in state.nState. TimeStep runs the current one.
#pragma once

#include <time.h>

#include "daemon/time/time_state.h"

void TimeStep(tstTimeState& state);

// First acquisition (time_first.cpp).
void TimeWaitConfig(tstTimeState& state);   // 0
void TimeRTCCheck(tstTimeState& state);     // 1
void TimeFirst(tstTimeState& state);        // 2
void TimeFromRTC(tstTimeState& state);      // 3
void TimeWaitValid(tstTimeState& state);    // 5

// The second boundary and the RTC (time_second.cpp).
void TimeWaitSlew(tstTimeState& state);     // 6
void TimeSecond(tstTimeState& state);       // 7
void TimeAfterStep(tstTimeState& state);    // 9
void TimeRTCTrim(tstTimeState& state);      // 21

// The sample of a second (time_receiver.cpp).
void TimeSelect(tstTimeState& state);       // 8
void TimeReceiver(tstTimeState& state);     // 10
void TimeSupervise(tstTimeState& state);    // 11
void TimeNTPSample(tstTimeState& state);    // 12

// Hand-over, partner and synchronisation (time_handover.cpp).
void TimeHandover(tstTimeState& state);     // 13
void TimePartner(tstTimeState& state);      // 14
void TimeSlaveCheck(tstTimeState& state);   // 15
void TimeTimeOK(tstTimeState& state);       // 16
void TimeNTPAlarm(tstTimeState& state);     // 17
void TimeSynch(tstTimeState& state);        // 18

// The NTP daemon (time_ntp_steps.cpp).
void TimeNTPWatch(tstTimeState& state);     // 19
void TimeNTPStart(tstTimeState& state);     // 20

// The step of state 1 once the RTC has been read: `readResult` 0 and `rtc`
// the time read, or -1.
void TakeRTCReading(tstTimeState& state, int readResult, time_t rtc);
