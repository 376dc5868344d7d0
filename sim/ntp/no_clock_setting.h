// A process that must never set the host's clock: CAP_SYS_TIME leaves its
// bounding set and its effective, permitted and inheritable sets, so neither
// it nor any program it executes can get it back. Every clock-setting call
// then fails with EPERM.
#pragma once

namespace sim {

// 0, or -1 with errno when a set could not be changed.
int DropClockSetting();

// Whether this process may still set the clock (CAP_SYS_TIME effective).
bool MaySetClock();

}  // namespace sim
