/*
 * Works out the RTC's drift and trim. The drift since the last correction and the trim learnt from
 * a drift sum are plain arithmetic. SetRTCTimeDiff reads the RTC, stores the new difference and
 * the correction time in the FRAM, and reports how far the difference moved.
 */
#include "daemon/time/time_rtc.h"

#include <time.h>

#include <cstdio>

#include "daemon/hw/hw_fram.h"
#include "daemon/hw/hw_rtc.h"
#include "daemon/time/time_offset.h"
#include "src/orblog/orb_log.h"

namespace {

constexpr int64_t kTrimMax = 127;

int64_t Micros(const timeval& tv) { return static_cast<int64_t>(tv.tv_sec) * US_PER_S + tv.tv_usec; }

}  // namespace

int64_t RTCDriftCorrectionUs(int64_t elapsed, bool trimRead, int8_t trim) {
  if (elapsed < 0 || !trimRead) return 0;
  // Example: elapsed 5400 s and trim 5 give 5 x 3600 + 1800 x (5 - 10) = 9000 µs.
  if (elapsed <= RTC_TRIM_HOUR) return trim * elapsed;
  return trim * RTC_TRIM_HOUR + (elapsed - RTC_TRIM_HOUR) * (trim - RTC_OFF_TRIM_LOWER);
}

int64_t RTCStepUs(const timeval& saved, const timeval& current, int64_t driftUs) {
  return Micros(saved) - Micros(current) + driftUs;
}

int8_t NextRTCTrim(int64_t driftSumUs, int64_t elapsed, bool trimStored, int8_t stored) {
  // Integer division truncates toward zero: a drift sum of 36000 µs over 7200 s gives rate 5, and
  // a stored trim of 3 then becomes 4.
  int64_t rate = elapsed > 0 ? driftSumUs / elapsed : 0;
  if (rate > kTrimMax) rate = kTrimMax;
  if (rate < -kTrimMax) rate = -kTrimMax;
  if (!trimStored || stored == 0) return static_cast<int8_t>(rate);
  int64_t next = stored;
  if (stored < rate) {
    ++next;
  } else if (stored > rate) {
    --next;
  }
  if (next < -kTrimMax) next = -kTrimMax;
  return static_cast<int8_t>(next);
}

int64_t SetRTCTimeDiff(timeval* diff) {
  timeval current{0, 0};
  time_t rtc = 0;
  if (RTCReadTimeDiff(current, rtc) != 0) {
    PrintLogMsg(LOG_TYPE_ERROR, "SetRTCTimeDiff: Can't open RTC_DEVICE");
    return 0;
  }
  if (SaveRTCDiff(current) != 0) std::printf("SetRTCTimeDiff: Error SaveRTCDiff\n");
  if (SaveRTCLastCorrTime(static_cast<uint32_t>(rtc)) != 0) std::printf("SetRTCTimeDiff: Error SaveRTCLastCorrTime\n");
  // The change is the new difference minus the old one; TimeSecond adds it to the drift sum only
  // when the old difference was already set.
  const int64_t change = Micros(current) - Micros(*diff);
  *diff = current;
  return change;
}
