// The true instant at which the device clock reaches a given reading: the
// inverse of DeviceTimeAt for one set of clock parameters, within a span in
// which they hold (the clock runs forward there; steps come only with a
// change of the parameters).
#pragma once

#include <cstdint>

#include "sim/clock/clock_state.h"

namespace sim {

// The first true instant t in (after, until] at which DeviceTimeAt(params, t)
// reaches device_ns (without the world's placement). The caller makes sure
// the clock reads less than device_ns at `after` and at least device_ns at
// `until`.
int64_t TrueWhenDeviceReaches(const ClockParams& params, int64_t device_ns, int64_t after, int64_t until);

}  // namespace sim
