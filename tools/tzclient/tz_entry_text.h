// The text tzclient prints for an entry datagram.
#pragma once

#include <string>

#include "daemon/outputs/tz_datagram.h"

// "slot 3 version 2 type 2 start 3/-1/0 120 end 10/-1/0 180 shift 60 offset
// 60 time 1062116523 server 198.18.1.2 group 239.1.2.3": the rule as
// month/week/weekday and minutes of the day (type 1: the low 16 bits of the
// instants), shift and standard offset in minutes, time in seconds since
// 1993-01-01, the addresses of bytes 20 and 14.
std::string TZEntryText(const tstTZEntryView& view);
