// The current of a clock line and the driver's error flag.
//
// Per clock while the line is driven: a KRL receiver kKrlClockMa while the
// KRL line is on, an impulse movement kImpulseClockMa and a DCF clock
// kDcfClockMa while an impulse or DCF pulse is started (from its start
// command on, also while armed for the next second mark). Nothing while the
// line is not driven or open; kShortCircuitMa while driven and
// short-circuited. The error flag is set while the line is driven and
// short-circuited or its current is above the limit of its last start
// command (KRL: parameter x 7 mA, impulse and DCF: parameter x 10 mA).
//
// The current goes to the line's A/D input (adc3 for line 1, adc1 for line
// 2) as the raw value r with current = r x 0.45166015625 x
// 0.6167567567567568 - 10 mA.
#pragma once

#include <cstdint>

#include "sim/board/board.h"
#include "sim/lines/line_record.h"

namespace sim {

constexpr double kKrlClockMa = 3.0;
constexpr double kImpulseClockMa = 15.0;
constexpr double kDcfClockMa = 5.0;
constexpr double kShortCircuitMa = 800.0;

double LineCurrentMa(const LineRecord& line);
bool LineFault(const LineRecord& line);

// The raw A/D value of a current (1..4094).
uint16_t LineCurrentRaw(double current_ma);
int LineAdcChannel(int line);  // 3 for line 1, 1 for line 2
// Puts the line's current into its A/D input.
void PublishLineCurrent(const Board& board, int line, const LineRecord& record);

}  // namespace sim
