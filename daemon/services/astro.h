// The astronomical function of the switching programs: on in windows around
// sunrise and sunset at the configured place, or (night mode) from sunset to
// sunrise. The sun's times come from a short approximation (equation of
// time, declination, half day length) good to a few minutes.
#pragma once

#include <time.h>

#include "daemon/config/config_records.h"

// Equation of time in hours for day of year `day` (0-365).
double zeitgleichung(int day);
// Solar declination in radians for day of year `day`.
double sonnendeklination(int day);
// Half the day's length in hours for a declination (radians) and latitude
// (degrees). Where the sun does not set (or rise) that day the cosine of the
// hour angle leaves [-1, 1]; it is clamped, giving 12 h (midnight sun) or
// 0 h (polar night).
double zeitdifferenz(double declination, double latitude);

// Sunrise and sunset in hours UTC (0-24) for a day of year and a place
// (longitude east of Greenwich negative).
struct tstSunTimes {
  double dRise;
  double dSet;
};
tstSunTimes SunTimes(int day, double latitude, double longitude);

// Night mode: "Switch_fol2" of this value.
constexpr int16_t SWITCH_NIGHT_MODE = -1;

// 1 when the function is on at the UTC instant `utc`, else 0.
int CalcSwitchState(time_t utc, const tstSwitchConfig* config);
