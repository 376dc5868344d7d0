// Received bytes: a command text switches the send mode; anything else is
// decoded as a telegram and gives the time, the season state and the
// quality it carries.
#include <time.h>

#include <cstdio>
#include <cstring>

#include "daemon/outputs/telegram.h"

namespace {

// A decoded field within [lo, hi], or not carried (-1).
bool InRange(int32_t value, int32_t lo, int32_t hi) { return value < 0 || (value >= lo && value <= hi); }

}  // namespace

int CTelegram::CheckTele(timeval& tv, uint8_t& season_state, const uint8_t* data, size_t length) {
  if (data == nullptr) length = 0;
  if (MatchCommand(data, length) != 0) return TELE_CHECK_COMMAND;
  if (!DecodeTele(data, length) || !CalculateTime(tv, season_state)) return TELE_CHECK_MISMATCH;
  const int32_t quality = alVar_[TV_TMQ];
  if (quality < 0) return -1;
  if (lQualMode_ == 0) return quality;
  return quality >= 64 ? quality - 64 : 0;
}

// The first command text 2-10 that the bytes begin with sets the send mode.
int CTelegram::MatchCommand(const uint8_t* data, size_t length) {
  for (int n = TELE_CMD_FIRST; n <= TELE_CMD_LAST; ++n) {
    const char* text = aszCmd_[n - TELE_CMD_FIRST];
    const size_t len = strlen(text);
    if (len > 0 && len <= length && memcmp(data, text, len) == 0) {
      lSendMode_ = n;
      return n;
    }
  }
  return 0;
}

// The given time with every field the telegram carried replaced; false
// when a field lies outside its range or the result outside time_t.
bool CTelegram::CalculateTime(timeval& tv, uint8_t& season_state) const {
  const int32_t* v = alVar_;
  const time_t given = tv.tv_sec;
  tm t{};
  if (gmtime_r(&given, &t) == nullptr) return false;
  int32_t hour = v[TV_STD];
  if (hour >= 0 && by24h_ == 0 && v[TV_AMF] == 1) hour += 12;
  const int32_t month = v[TV_MON] >= 0 ? v[TV_MON] : v[TV_MNT];
  if (!InRange(v[TV_MSE], 0, 999) || !InRange(v[TV_HSE], 0, 99) || !InRange(v[TV_ZSE], 0, 9) ||
      !InRange(v[TV_SEK], 0, 60) || !InRange(v[TV_MIN], 0, 59) || !InRange(hour, 0, 23) ||
      !InRange(v[TV_MTG], 1, 31) || !InRange(v[TV_JTG], 0, 365) || !InRange(month, 1, 12)) {
    printf("CheckTele: time out of range\n");
    return false;
  }
  suseconds_t usec = tv.tv_usec;
  if (v[TV_MSE] >= 0) {
    usec = v[TV_MSE] * 1000;
  } else if (v[TV_HSE] >= 0) {
    usec = v[TV_HSE] * 10000;
  } else if (v[TV_ZSE] >= 0) {
    usec = v[TV_ZSE] * 100000;
  }
  if (v[TV_SEK] >= 0) t.tm_sec = v[TV_SEK];
  if (v[TV_MIN] >= 0) t.tm_min = v[TV_MIN];
  if (hour >= 0) t.tm_hour = hour;
  if (v[TV_JAR] >= 0 && v[TV_JAR] < 100) t.tm_year = v[TV_JAR] + 100;
  if (v[TV_JAR] > 1900) t.tm_year = v[TV_JAR] - 1900;
  if (month >= 0) t.tm_mon = month - 1;
  if (v[TV_MTG] >= 0) t.tm_mday = v[TV_MTG];
  if (v[TV_JTG] >= 0 && month < 0 && v[TV_MTG] < 0) {
    t.tm_mon = 0;
    t.tm_mday = v[TV_JTG] + 1;
  }
  t.tm_isdst = 0;
  const time_t seconds = timegm(&t);
  if (seconds == static_cast<time_t>(-1)) {
    printf("CheckTele: time out of range\n");
    return false;
  }
  tv.tv_sec = seconds;
  tv.tv_usec = usec;

  int32_t state = v[TV_SST] >= 1 && v[TV_SST] <= 3 ? v[TV_SST] : 0;
  if (v[TV_SAI] == 1) state |= 0x2;
  if (v[TV_AKS] == 1) state |= 0x1;
  season_state = v[TV_SAI] == 2 ? TELE_SEASON_UTC : static_cast<uint8_t>(state);
  return true;
}
