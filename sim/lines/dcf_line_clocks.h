// The DCF clocks of a line: they read the pulses the driver sends (start at
// a second mark, end at the end command) as a DCF77 receiver does
// (DecodeDcfPulses) and show the time of the last complete minute from the
// mark that ends it on, running on.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/lines/line_record.h"
#include "sim/receivers/dcf_decoder.h"

namespace sim {

void RecordLinePulse(LineRecord& line, int64_t start_ns, int64_t length_ns);

struct LineDcfMinute {
  DcfMinute minute;
  int64_t mark_ns = 0;  // the minute mark that ends it (the time it codes)
};
// The minutes of the pulses kept, oldest first.
std::vector<LineDcfMinute> DecodeLineMinutes(const LineRecord& line);

// The local time the clocks show (POSIX-like ns of the local fields); false
// before a complete minute was read.
bool DcfShownNs(const LineRecord& line, int64_t now, int64_t* local_ns);

}  // namespace sim
