// When a telegram is due: the send mode, then the window around the full
// second, then the interval rules and the daily times.
#include <time.h>

#include <cstdint>

#include "daemon/outputs/telegram.h"

namespace {

constexpr int64_t kUsPerSecond = 1000000;
// A telegram is due only within about 10 ms of a full second.
constexpr int64_t kWindowAfter = 10000;
constexpr int64_t kWindowBefore = 990500;

// Brings a field reduced by the send offset back into 0..range-1.
int32_t Wrap(int32_t value, int32_t range) { return value < 0 ? value + range : value; }

}  // namespace

int CTelegram::CalcNextSendTime(const timeval& when) {
  if (lSendMode_ == TELE_SEND_STOP) return 0;
  if (lSendMode_ == TELE_SEND_ONCE_NOW) {
    lSendMode_ = TELE_SEND_STOP;
    return 1;
  }
  // The telegram correction, then the window.
  const int64_t us = static_cast<int64_t>(when.tv_usec) + static_cast<int64_t>(lTeleCorr_) * 1000;
  int64_t carry = us / kUsPerSecond;
  int64_t frac = us % kUsPerSecond;
  if (frac < 0) {
    frac += kUsPerSecond;
    --carry;
  }
  if (frac > kWindowAfter && frac < kWindowBefore) return 0;
  if (lSendMode_ == TELE_SEND_ONCE_SECOND) {
    lSendMode_ = TELE_SEND_STOP;
    return 1;
  }
  if (lSendMode_ == TELE_SEND_EVERY_SECOND) return 1;
  const bool interval = lSendMode_ == TELE_SEND_DEFAULT || lSendMode_ == TELE_SEND_INTERVAL;
  const bool daily = lSendMode_ == TELE_SEND_DEFAULT || lSendMode_ == TELE_SEND_DAILY;
  if (!interval && !daily && lSendMode_ != TELE_SEND_EVERY_MINUTE && lSendMode_ != TELE_SEND_EVERY_HOUR) return 0;

  // The second the telegram carries: just after a full second it is the
  // second before.
  const time_t second = static_cast<time_t>(when.tv_sec + carry - (frac < kUsPerSecond / 2 ? 1 : 0));
  tm t{};
  if (gmtime_r(&second, &t) == nullptr) return 0;
  const int32_t s = t.tm_sec - lSOSec_;
  const int32_t m = t.tm_min - lSOMin_;
  const int32_t h = t.tm_hour - lSOHour_;
  if (lSendMode_ == TELE_SEND_EVERY_MINUTE) return s == 0 ? 1 : 0;
  if (lSendMode_ == TELE_SEND_EVERY_HOUR) return s == 0 && t.tm_min == lSOMin_ ? 1 : 0;
  if (interval) {
    const int32_t ws = Wrap(s, 60);
    const int32_t wm = Wrap(m, 60);
    const int32_t wh = Wrap(h, 24);
    if ((lSecPeriod_ > 0 && ws % lSecPeriod_ == 0) || (lMinPeriod_ > 0 && wm % lMinPeriod_ == 0 && ws == 0) ||
        (lHourPeriod_ > 0 && wh % lHourPeriod_ == 0 && wm == 0 && ws == 0)) {
      return 1;
    }
  }
  if (daily) {
    for (const tstTeleDaily& d : astDaily_) {
      if (d.lUsed != 0 && d.lHour == t.tm_hour && d.lMin == t.tm_min && d.lSec == t.tm_sec) return 1;
    }
  }
  return 0;
}
