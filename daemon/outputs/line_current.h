// The current of a clock line: the measured line current (a filtered value
// of the line's analogue input) and the budget of the supply both lines
// share.
#pragma once

#include <cstdint>

// Line types ("Line_Type").
constexpr uint8_t LINE_TYPE_KRL = 0;
constexpr uint8_t LINE_TYPE_IMPULSE = 1;

// The analogue input of a line: adc3 for line 1, adc1 for line 2.
const char* LineCurrentInput(int line);

// Reads the line's input; a valid raw value r (1..4094) moves the current
// (mA) as (current + r * 0.45166015625 * 0.6167567567567568 - 10) * 0.5,
// any other value leaves it. 0, or -1 when the input cannot be read.
int ReadLineCurrent(int line, float& current);

// The alarm current (mA) a line may keep beside the other line: for a KRL
// line the other's current counts divided by 1.429 when it is an impulse
// line and the sum may reach 700; for impulse and DCF lines it counts
// multiplied by 1.429 when it is a KRL line and the sum may reach 1000. The
// own current when it fits, else the limit less the other's share (not
// below 0).
uint16_t LineCurrentBudget(uint8_t ownType, uint16_t ownCurrent, uint8_t otherType, uint16_t otherCurrent);
