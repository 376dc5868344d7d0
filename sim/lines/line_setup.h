// The simulated clocks on the lines as orbsim line sets them up, and the
// state of a line brought up to now for reading.
#pragma once

#include <cstdint>

#include "sim/board/board.h"
#include "sim/lines/line_record.h"

namespace sim {

struct LineClocks {
  LineClockKind kind = LineClockKind::kNone;
  uint32_t count = 0;
  uint16_t step_half_s = 120;  // impulse clocks: 60 s
  uint32_t dial_s = 43200;     // impulse clocks: 12 h
};

// Puts `count` clocks of a kind on the line. Clocks of the kind, step and
// dial already there keep what they show; clocks added to impulse clocks
// take the hands and polarity of the first one. Another kind starts afresh:
// KRL clocks without time, impulse clocks at 00:00:00 after an impulse of
// polarity 0, DCF clocks without a minute read. 0 or -1.
int SetLineClocks(const Board& board, int line, const LineClocks& clocks);
int SetLineWiring(const Board& board, int line, LineWiring wiring);
// Sets the hands of the line's impulse clocks (all, or clock `index`
// 0-based) to a position on the dial and the polarity of their last impulse.
int SetLineHands(const Board& board, int line, int64_t dial_seconds, int polarity, int index);

// The line brought up to the true instant *now (set to TrueNow()); false
// when the board's state cannot be used.
bool LoadLine(const Board& board, int line, LineRecord* record, int64_t* now);

}  // namespace sim
