// The astronomical function: the sun's times of the approximation against
// an independent reference, the windows around sunrise and sunset, the
// night mode and the polar days and nights.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "daemon/services/astro.h"
#include "sim/receivers/civil_time.h"

namespace switchtest {
namespace {

constexpr double kPi = 3.14159265358979323846;
double Rad(double deg) { return deg * kPi / 180.0; }
double Deg(double rad) { return rad * 180.0 / kPi; }

time_t Utc(int year, int month, int day, int hour = 0, int minute = 0) {
  return static_cast<time_t>(sim::UtcSecondsOf(year, month, day, hour, minute, 0));
}
int DayOfYear(time_t utc) {
  tm t{};
  gmtime_r(&utc, &t);
  return t.tm_yday;
}

// Reference: the NOAA solar calculator's equations (Global Monitoring
// Laboratory spreadsheet after Meeus), evaluated at noon UTC of the date.
// Sunrise and sunset in minutes UTC of that day; longitude east positive.
struct Reference {
  double rise;
  double set;
};
Reference Noaa(time_t noon_utc, double lat, double lon_east) {
  const double jd = static_cast<double>(noon_utc) / 86400.0 + 2440587.5;
  const double jc = (jd - 2451545.0) / 36525.0;
  const double l = std::fmod(280.46646 + jc * (36000.76983 + jc * 0.0003032), 360.0);
  const double m = 357.52911 + jc * (35999.05029 - 0.0001537 * jc);
  const double e = 0.016708634 - jc * (0.000042037 + 0.0000001267 * jc);
  const double c = std::sin(Rad(m)) * (1.914602 - jc * (0.004817 + 0.000014 * jc)) +
                   std::sin(Rad(2 * m)) * (0.019993 - 0.000101 * jc) + std::sin(Rad(3 * m)) * 0.000289;
  const double apparent = l + c - 0.00569 - 0.00478 * std::sin(Rad(125.04 - 1934.136 * jc));
  const double mean_obliquity = 23.0 + (26.0 + (21.448 - jc * (46.815 + jc * (0.00059 - jc * 0.001813))) / 60.0) / 60.0;
  const double obliquity = mean_obliquity + 0.00256 * std::cos(Rad(125.04 - 1934.136 * jc));
  const double declination = Deg(std::asin(std::sin(Rad(obliquity)) * std::sin(Rad(apparent))));
  const double y = std::pow(std::tan(Rad(obliquity / 2)), 2);
  const double eot = 4 * Deg(y * std::sin(2 * Rad(l)) - 2 * e * std::sin(Rad(m)) +
                             4 * e * y * std::sin(Rad(m)) * std::cos(2 * Rad(l)) - 0.5 * y * y * std::sin(4 * Rad(l)) -
                             1.25 * e * e * std::sin(2 * Rad(m)));
  const double ha = Deg(std::acos(std::cos(Rad(90.833)) / (std::cos(Rad(lat)) * std::cos(Rad(declination))) -
                                  std::tan(Rad(lat)) * std::tan(Rad(declination))));
  const double noon = 720 - 4 * lon_east - eot;
  return {noon - 4 * ha, noon + 4 * ha};
}

// Minutes between two times of day, the shorter way round the clock.
double MinutesApart(double a, double b) {
  double d = std::fmod(std::fabs(a - b), 1440.0);
  return std::min(d, 1440.0 - d);
}

TEST(SunTimesTest, ZurichAtMidsummer) {
  const tstSunTimes sun = SunTimes(171, 47.4, -8.5);
  EXPECT_EQ(std::lround(sun.dRise * 60), 3 * 60 + 29);
  EXPECT_EQ(std::lround(sun.dSet * 60), 19 * 60 + 26);
}

// The reference itself against published figures: London (Greenwich) on
// 2024-12-21 sunrise 08:04, sunset 15:53 UTC; New York on 2024-03-20
// sunrise 10:58, sunset 23:08 UTC.
TEST(SunTimesTest, ReferenceMatchesPublishedFigures) {
  const Reference london = Noaa(Utc(2024, 12, 21, 12), 51.4769, -0.0005);
  EXPECT_LE(MinutesApart(london.rise, 8 * 60 + 4), 1.0);
  EXPECT_LE(MinutesApart(london.set, 15 * 60 + 53), 1.0);
  const Reference york = Noaa(Utc(2024, 3, 20, 12), 40.7128, -74.006);
  EXPECT_LE(MinutesApart(york.rise, 10 * 60 + 58), 1.0);
  EXPECT_LE(MinutesApart(york.set, 23 * 60 + 8), 1.0);
}

// Every third day of two years, latitudes from 60 S to 60 N, five
// longitudes: the approximation stays within a few minutes of the
// reference, more towards the poles.
TEST(SunTimesTest, CloseToTheReference) {
  struct Band {
    int max_lat;
    double minutes;
  };
  const Band bands[] = {{30, 5.0}, {50, 9.0}, {60, 11.0}};
  for (int year : {2024, 2027}) {
    for (int lat = -60; lat <= 60; lat += 5) {
      double limit = 0;
      for (const Band& b : bands) {
        if (std::abs(lat) <= b.max_lat) {
          limit = b.minutes;
          break;
        }
      }
      for (double lon_east : {-150.0, -8.5, 0.0, 74.0, 151.0}) {
        for (int day = 0; day < 365; day += 3) {
          const time_t noon = Utc(year, 1, 1, 12) + static_cast<time_t>(day) * 86400;
          const Reference ref = Noaa(noon, lat, lon_east);
          const tstSunTimes sun = SunTimes(DayOfYear(noon), lat, -lon_east);
          EXPECT_LE(MinutesApart(sun.dRise * 60, ref.rise), limit) << year << " day " << day << " lat " << lat;
          EXPECT_LE(MinutesApart(sun.dSet * 60, ref.set), limit) << year << " day " << day << " lat " << lat;
        }
      }
    }
  }
}

// Beyond the polar circles: no NaN, 12 h half day in midnight sun, 0 in
// polar night.
TEST(SunTimesTest, PolarDaysAndNightsAreClamped) {
  EXPECT_NEAR(zeitdifferenz(sonnendeklination(171), 80.0), 12.0, 1e-6);
  EXPECT_NEAR(zeitdifferenz(sonnendeklination(355), 80.0), 0.0, 1e-6);
  EXPECT_NEAR(zeitdifferenz(sonnendeklination(171), -80.0), 0.0, 1e-6);
  for (double lat : {90.0, -90.0}) {
    const double h = zeitdifferenz(sonnendeklination(171), lat);
    EXPECT_FALSE(std::isnan(h)) << lat;
  }
}

tstSwitchConfig Place(double lat, double lon, int lead1, int fol1, int lead2, int fol2) {
  tstSwitchConfig c{};
  c.byFuncChan = 1;
  c.fLat = static_cast<float>(lat);
  c.fLon = static_cast<float>(lon);
  c.nLead1 = static_cast<int16_t>(lead1);
  c.nFol1 = static_cast<int16_t>(fol1);
  c.nLead2 = static_cast<int16_t>(lead2);
  c.nFol2 = static_cast<int16_t>(fol2);
  return c;
}

// Zurich on 2027-06-21 (day 171): sunrise 03:29, sunset 19:26 UTC.
TEST(CalcSwitchStateTest, WindowsAroundSunriseAndSunset) {
  struct Case {
    const char* name;
    tstSwitchConfig config;
    int hour, minute;
    int on;
  };
  const tstSwitchConfig windows = Place(47.4, -8.5, 30, 60, 15, 45);  // 02:59-04:29, 19:11-20:11
  const tstSwitchConfig night = Place(47.4, -8.5, 0, 30, 10, SWITCH_NIGHT_MODE);  // 19:16 to 03:59
  const Case cases[] = {
      {"before the rise window", windows, 2, 58, 0},  {"in the rise window", windows, 3, 0, 1},
      {"end of the rise window", windows, 4, 28, 1},  {"after the rise window", windows, 4, 30, 0},
      {"midday", windows, 12, 0, 0},                  {"before the set window", windows, 19, 10, 0},
      {"in the set window", windows, 19, 12, 1},      {"end of the set window", windows, 20, 10, 1},
      {"after the set window", windows, 20, 12, 0},   {"night: evening", night, 19, 17, 1},
      {"night: before evening", night, 19, 15, 0},    {"night: midnight", night, 0, 0, 1},
      {"night: early morning", night, 3, 58, 1},      {"night: morning", night, 4, 0, 0},
      {"night: midday", night, 12, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CalcSwitchState(Utc(2027, 6, 21, c.hour, c.minute), &c.config), c.on) << c.name;
  }
}

// Midnight sun: the night mode has no night; polar night: no rise window
// except what lead and follow-up span around noon.
TEST(CalcSwitchStateTest, PolarPlacesGiveDefinedStates) {
  const tstSwitchConfig north_night = Place(78.2, -15.6, 0, 0, 0, SWITCH_NIGHT_MODE);
  std::vector<int> states;
  for (int hour = 0; hour < 24; ++hour) states.push_back(CalcSwitchState(Utc(2027, 6, 21, hour, 30), &north_night));
  for (int hour = 0; hour < 24; ++hour) EXPECT_EQ(states[hour], 0) << "midsummer " << hour;
  const tstSwitchConfig winter = Place(78.2, -15.6, 60, 60, 0, 0);
  EXPECT_EQ(CalcSwitchState(Utc(2027, 12, 21, 3, 0), &winter), 0);
  EXPECT_EQ(CalcSwitchState(Utc(2027, 12, 21, 11, 0), &winter), 1);
}

}  // namespace
}  // namespace switchtest
