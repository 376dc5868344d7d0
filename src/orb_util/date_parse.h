// The operator's date and time text "hh:mm:ss DD.MM.YY" (UTC), used when the
// time is set by hand and for dates in the settings.
#pragma once

#include <sys/time.h>

// Converts the text into *ptv (tv_usec 0). Two-digit years below 93 are
// 2000 + year, others 1900 + year. 0, or -1 (*ptv untouched) for a text with
// fewer than six numbers, a field out of range or a date that a time_t does
// not hold (2038 and later where time_t has 32 bits).
int CalcTimeDateToSec(const char* szText, timeval* ptv);

// The instant of the text minus the device's current time, with
// 0 <= tv_usec <= 999999; 0, or -1 (*ptv untouched) as CalcTimeDateToSec or
// when the difference does not fit a time_t.
int CalcTimeDiffManual(const char* szText, timeval* ptv);
