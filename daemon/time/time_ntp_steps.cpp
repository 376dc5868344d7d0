// The time thread's supervision and start of the NTP daemon. The NTP
// daemon's interface comes later: until then both states go straight back
// to the second boundary.
#include "daemon/time/time_steps.h"

void TimeNTPWatch(tstTimeState& state) { state.nState = TIME_SECOND; }

void TimeNTPStart(tstTimeState& state) { state.nState = TIME_SECOND; }
