// The operator's date and time text "hh:mm:ss DD.MM.YY" (UTC), used when the
// time is set by hand and for dates in the settings.
#pragma once

#include <sys/time.h>

// Converts the text into *ptv (tv_usec 0). Two-digit years below 93 are
// 2000 + year, others 1900 + year. 0, or -1 for a text with fewer than six
// numbers or a field out of range.
int CalcTimeDateToSec(const char* szText, timeval* ptv);

// The instant of the text minus the device's current time, with
// 0 <= tv_usec <= 999999; 0, or -1 as CalcTimeDateToSec.
int CalcTimeDiffManual(const char* szText, timeval* ptv);
