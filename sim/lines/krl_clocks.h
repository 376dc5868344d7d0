// The KRL clocks of a line: what they make of the telegrams they take.
//
// A clock takes a telegram at the end of the cycle that sent it. A telegram
// with a fault in its cells (start byte, a group's closing 0, a check bit)
// is dropped and counted. Of the good ones:
// - time: the clock shows that local time from the instant it is taken,
//   running on; no time: it shows none ("--:--:--");
// - clock configuration and world time (Z0-Z5 of group g) are kept;
// - channel state: the half of the set it carries belongs to the set of the
//   coming minute, which takes over at the clock's next minute;
// - switch command: the channel goes on (192) or off (other values from 128)
//   at once;
// - signal function: the channel is on from the start of the clock's next
//   minute for that many seconds, and off for the rest of that minute.
// A clock without time starts a coming set or signal at once.
#pragma once

#include <cstdint>

#include "sim/lines/line_record.h"

namespace sim {

void TakeKrlTelegram(LineRecord& line, const uint8_t (&cells)[kKrlCellBytes], int64_t at);
// Lets a coming channel set take over when its minute has come.
void AdvanceKrlClocks(LineRecord& line, int64_t now);

// The local time the clocks show (POSIX-like ns of the local fields); false
// while they show none.
bool KrlShownNs(const LineRecord& line, int64_t now, int64_t* local_ns);
// The channels switched on at `now` (channel c = bit (c-1)%8 of byte (c-1)/8).
void KrlChannelsOn(const LineRecord& line, int64_t now, uint8_t (&channels)[kChannelBytes]);

}  // namespace sim
