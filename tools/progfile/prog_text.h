// The text description of a switching program file, for progfile:
//
//   # a comment; blank lines are skipped
//   title Office building
//   channel 3 date *-12-24 program 2     on December 24 of every year
//   channel 3 date 2027-12-27 program 0  that date: the program of the latest date before it
//   channel 3 program 1                  program 1 on every other day
//   program 1 mon-fri 07:00 on
//   program 1 mon-fri 18:00 off
//   program 2 fri,sat,sun *:30 pulse 5   every hour at :30, a 5-second pulse
//   program 2 daily 12:00 value 75       a raw command value (0-255)
//
// A channel's dates are tried in the order written and the first that falls
// on the day wins, so specific dates come before a line without a date
// (every day). Without one for the day, the date most recently past counts.
// Dates are YEAR-MONTH-DAY with "*" for every year, month or day (years
// 1993-2154). Days are mon, tue, wed, thu, fri, sat, sun, ranges of them
// ("mon-fri"), lists with commas, or "daily". Times are HH:MM with "*" for
// every hour or minute. Actions: on (129), off (128), minute (60: on for the
// minute), pulse N (N seconds, 1-59), value N.
#pragma once

#include <cstdint>
#include <string>

// Translates the text into the bytes of a program file; false with `error`
// ("line N: ...") when a line cannot be read.
bool TranslateProgText(const std::string& text, std::string* file, std::string* error);
