// The DCF77 minute: the 59 second marks of one minute as long (1) and short
// (0) pulses, coding the time, the season flags and the parities after the
// format of the DCF77 time signal. Used by the DCF outputs, the time channel
// and the DCF clock lines.
#pragma once

#include <time.h>

#include <cstddef>
#include <cstdint>

// Bit s (0..63) of the minute is bit s % 8 of byte s / 8 and stands for
// second s: 1 = long pulse (200 ms), 0 = short pulse (100 ms). Bits 59-63
// are 0.
constexpr size_t DCF_MINUTE_SIZE = 8;

// Season flags of a minute.
constexpr uint8_t DCF_FLAG_ANNOUNCE = 0x1;  // a change of season is announced
constexpr uint8_t DCF_FLAG_SUMMER = 0x2;    // summer time
constexpr uint8_t DCF_FLAG_LEAP = 0x4;      // a leap second is announced

// Codes the broken-down time (the UTC fields of the local time to be sent)
// with the season flags into `minute`. The year is taken within its century
// (years since 1900 modulo 100). The broken-down time is changed: month
// 1-12, weekday 1-7 with Sunday = 7, and minute, hour, day, month, year and
// weekday as BCD.
void PrepareDCFTele(struct tm* time, uint8_t flags, uint8_t minute[DCF_MINUTE_SIZE]);

// The bit of second `second` (0..63) of a minute.
bool DCFMinuteBit(const uint8_t minute[DCF_MINUTE_SIZE], int second);
