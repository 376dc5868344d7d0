// The time variables of a telegram, computed before every telegram from
// the time (local offset already added), the season flags, the device's
// stratum and its synchronisation alarms.
#include <time.h>

#include <cstring>

#include "daemon/core/alarms.h"
#include "daemon/outputs/telegram.h"
#include "daemon/time/clock_machine.h"
#include "daemon/time/time_alarms.h"
#include "daemon/time/time_shared.h"

namespace {

// Day of week by the "DW" numbering.
int32_t DayOfWeek(int wday, int32_t mode) {
  switch (mode) {
    case 1: return wday + 1;              // 1 = Sunday .. 7 = Saturday
    case 2: return (wday + 6) % 7;        // 0 = Monday .. 6 = Sunday
    case 3: return (wday + 6) % 7 + 1;    // 1 = Monday .. 7 = Sunday
    default: return wday;                 // 0 = Sunday .. 6 = Saturday
  }
}

// Calendar week from the day of year (0-based) and the weekday (0 = Sunday).
int32_t CalendarWeek(int yday, int wday) {
  const int w = yday / 7;
  int r = yday % 7 - wday;
  if (r < 0) r += 7;
  if (r > 2) return w + 1;
  return w == 0 ? 53 : w;
}

}  // namespace

bool CTelegram::CalculateVariables(const timeval& tv, uint8_t season_flags) {
  const time_t seconds = tv.tv_sec;
  tm t{};
  if (gmtime_r(&seconds, &t) == nullptr) return false;
  const int32_t usec = tv.tv_usec < 0 ? 0 : tv.tv_usec > 999999 ? 999999 : static_cast<int32_t>(tv.tv_usec);
  memset(alVar_, 0, sizeof(alVar_));
  alVar_[TV_MSE] = usec / 1000;
  alVar_[TV_HSE] = usec / 10000;
  alVar_[TV_ZSE] = usec / 100000;
  alVar_[TV_SEK] = t.tm_sec;
  alVar_[TV_MIN] = t.tm_min;
  alVar_[TV_STD] = by24h_ != 0 ? t.tm_hour : t.tm_hour % 12;
  alVar_[TV_JAR] = t.tm_year + 1900;
  alVar_[TV_MTG] = t.tm_mday;
  alVar_[TV_JTG] = t.tm_yday;
  alVar_[TV_DOW] = DayOfWeek(t.tm_wday, lDowMode_);
  alVar_[TV_WTG] = t.tm_wday;
  alVar_[TV_KAW] = CalendarWeek(t.tm_yday, t.tm_wday);
  alVar_[TV_MON] = t.tm_mon + 1;
  alVar_[TV_MNT] = t.tm_mon + 1;
  if (season_flags == TELE_SEASON_UTC) {
    alVar_[TV_SAI] = 2;
    alVar_[TV_AKS] = 1;
    alVar_[TV_SST] = 1;
  } else {
    alVar_[TV_SAI] = (season_flags & 0x2) != 0 ? 1 : 0;
    alVar_[TV_AKS] = season_flags & 0x1;
    alVar_[TV_SST] = season_flags & 0x3;
  }
  alVar_[TV_AMF] = t.tm_hour >= 12 ? 1 : 0;
  const int32_t stratum = byStratumORB.load(std::memory_order_relaxed);
  alVar_[TV_TMQ] = lQualMode_ != 0 ? stratum + 64 : (16 - stratum) * 8;
  alVar_[TV_SYA] = IsAlarmSet(stAlarm, ALARM_NOT_SYNCHRONISED) || IsAlarmSet(stAlarm, ALARM_NO_SAMPLE) ||
                           IsAlarmSet(stAlarm, ALARM_NTP_NO_PEER)
                       ? 1
                       : 0;
  return true;
}
