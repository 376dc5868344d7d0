// The text orbsim line prints for a line, one "key: value" per row:
//
//   line 1
//   kind: krl, 4 clocks            (impulse: ", step 60 s, dial 12 h"; none, dcf)
//   driver: krl on                 ("pulse on": an impulse or DCF pulse started; "off")
//   wiring: ok                     (short, open)
//   current: 12 mA
//   error: no                      (yes: the driver's error flag)
//   shows: 14:35:27 (4 clocks)     (one row per distinct display; --:--:-- without time;
//                                   impulse clocks on a 7-day dial: "day 2 14:35:00")
//   KRL clocks:
//   channels on: 3 17              (none)
//   telegrams: 120 good, 2 bad, last time
//   kinds: time 100 no-time 0 config 5 world 4 channels 6 switch 1 signal 4 unknown 0
//   config: 1 3                    (the clock configuration's codes)
//   world 0: -4 4 0 0 0 0          (Z0-Z5 of each group, once taken)
//   impulse clocks:
//   impulses: 12 moved, 1 lost, 0 too short
//   DCF clocks:
//   minutes: 3 read, last 2026-07-07 14:36 CEST weekday 2 A1=0 A2=0 parity ok
#pragma once

#include <cstdint>
#include <string>

#include "sim/lines/line_record.h"

namespace sim {

std::string DescribeLine(int number, const LineRecord& line, int64_t now);

// "HH:MM:SS" of a time of day in ns (the day's part of a POSIX-like count).
std::string FormatTimeOfDay(int64_t local_ns);

}  // namespace sim
