// The astronomical function of the switching programs.
#include "daemon/services/astro.h"

#include <cmath>

namespace {

constexpr double kPi = 3.1415926536;
// Sine of the sun's altitude at rise and set (-50 arc minutes).
constexpr double kRiseAltitudeSine = 0.014543897651629905;
constexpr double kDay = 24.0;

// Wraps any hour count into [0, 24). fmod keeps the sign of its argument, so -1.5 stays -1.5 and
// is lifted to 22.5, while 25 becomes 1.
double IntoDay(double hours) {
  double wrapped = std::fmod(hours, kDay);
  if (wrapped < 0) wrapped += kDay;
  return wrapped;
}

}  // namespace

double zeitgleichung(int day) {
  return -0.1752 * std::sin(0.03343 * day + 0.5474) - 0.134 * std::sin(0.018234 * day - 0.1939);
}

double sonnendeklination(int day) { return 0.40954 * std::sin(0.0172 * (day - 79.35)); }

double zeitdifferenz(double declination, double latitude) {
  const double phi = latitude * kPi / 180.0;
  // The cosine of the hour angle at which the sun stands at the rise altitude: (sin h0 - sin phi
  // sin decl) / (cos phi cos decl), where sin h0 is the negative kRiseAltitudeSine.
  double cosine = (-std::sin(phi) * std::sin(declination) - kRiseAltitudeSine) / (std::cos(phi) * std::cos(declination));
  // NaN (a latitude of +-90) counts as polar night.
  if (!(cosine <= 1.0)) cosine = 1.0;
  // A cosine below -1 (the sun never sets that day) is clamped so that acos gives pi.
  if (cosine < -1.0) cosine = -1.0;
  // acos in radians times 12/pi gives hours: pi gives 12 h and 0 gives 0 h.
  return std::acos(cosine) * 12.0 / kPi;
}

tstSunTimes SunTimes(int day, double latitude, double longitude) {
  const double half = zeitdifferenz(sonnendeklination(day), latitude);
  // Local solar noon moved to UTC by the equation of time and by longitude / 15 h. With east
  // negative, -15 (15 degrees east) puts noon one hour earlier.
  const double noon = 12.0 - zeitgleichung(day) + longitude / 15.0;
  return {IntoDay(noon - half), IntoDay(noon + half)};
}

int CalcSwitchState(time_t utc, const tstSwitchConfig* config) {
  tm t{};
  // Broken down in UTC, so tm_yday (0-365) is the day of year the sun functions expect.
  gmtime_r(&utc, &t);
  const double h = t.tm_hour + t.tm_min / 60.0;
  const tstSunTimes sun = SunTimes(t.tm_yday, config->fLat, config->fLon);
  const bool night = config->nFol2 == SWITCH_NIGHT_MODE;
  // Rise window from nLead1 minutes before sunrise to nFol1 after. Set window from nLead2 before
  // sunset to nFol2 after, or ending at sunset in night mode.
  double r1 = sun.dRise - config->nLead1 / 60.0;
  double r2 = sun.dRise + config->nFol1 / 60.0;
  double s1 = sun.dSet - config->nLead2 / 60.0;
  double s2 = night ? sun.dSet : sun.dSet + config->nFol2 / 60.0;
  // A bound more than a day away from h is moved by 24 h toward it, so large leads or follow-ups
  // still compare on the same day.
  if (h - r1 > kDay) r1 += kDay;
  if (h - s1 > kDay) s1 += kDay;
  if (r2 - h > kDay) r2 -= kDay;
  if (s2 - h > kDay) s2 -= kDay;
  if ((r1 < h && h < r2) || (s1 < h && h < s2)) return 1;
  // Night mode also turns on between sunset and the end of the rise window. With r2 < s1 that span
  // crosses midnight (after s1 or before r2); otherwise it lies inside the day's numbers.
  if (night && ((r2 < s1 && (h > s1 || h < r2)) || (r2 > s1 && s1 < h && h < r2))) return 1;
  return 0;
}
