// The impulse clocks of a line: polarised movements that advance their
// hands one step per impulse of the polarity opposite to the last one that
// moved them. An impulse of the same polarity twice is lost by that clock
// (as on a real movement); an impulse shorter than kMinImpulseNs moves none.
// The hands go round the dial cycle (12 h, 24 h or 7 d).
#pragma once

#include <cstdint>

#include "sim/lines/line_record.h"

namespace sim {

// An impulse of `length_ns` and polarity 0 or 1 reached the clocks.
void ApplyImpulse(LineRecord& line, int64_t length_ns, int polarity);

// Sets the hands (seconds on the dial) and the polarity of the last impulse
// of every clock on the line, or of clock `index` (0-based) when >= 0.
void SetImpulseHands(LineRecord& line, int64_t dial_seconds, int polarity, int index);

}  // namespace sim
