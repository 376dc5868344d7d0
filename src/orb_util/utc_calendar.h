// Calendar arithmetic of the device, whose local time zone is UTC: mktime on
// the device is UTC's mktime. Done here by arithmetic, so the result does not
// depend on the zone of the machine the programs run on.
#pragma once

#include <cstdint>
#include <ctime>

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar;
// day and month may lie outside their ranges and carry over as in mktime.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day);

// Weekday (0 Sunday .. 6 Saturday) of a day number from DaysFromCivil.
int WeekdayOfDays(int64_t days);

// The calendar year (UTC) of an instant in Unix seconds.
int64_t UtcYearOf(int64_t t);

// mktime of the device: normalises the fields of `tm` (carrying seconds into
// minutes ... months into years), fills weekday and day of the year, and
// returns the instant, counting the fields as UTC. Returns (time_t)-1 and
// leaves `tm` alone when the instant does not fit a time_t.
time_t DeviceMkTime(struct tm* tm);
