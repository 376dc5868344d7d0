#include "daemon/time/time_leap.h"

#include <atomic>

#include "daemon/core/daemon_state.h"
#include "daemon/time/correct_time.h"
#include "daemon/time/time_publish.h"
#include "daemon/time/time_shared.h"
#include "src/orblog/orb_log.h"

namespace {

std::atomic<uint8_t> byLeapModeNow{LEAP_MODE_OFF};
std::atomic<uint32_t> lLeapDateNow{0};

constexpr uint8_t kNtpLeapInsert = 1;
constexpr uint8_t kNtpLeapDelete = 2;
constexpr int kJune = 5;  // tm_mon

bool InWarning(uint8_t mode, uint32_t date, int64_t t) {
  return mode != LEAP_MODE_OFF && static_cast<int64_t>(date) - LEAP_WARNING_SPAN <= t &&
         t < static_cast<int64_t>(date);
}

int64_t UtcMidnight(int year, int month) {
  tm day{};
  day.tm_year = year;
  day.tm_mon = month;
  day.tm_mday = 1;
  return static_cast<int64_t>(timegm(&day));
}

// Mode 2: a leap second announced by the receiver or NTP, taken within the
// last hour before its instant.
void DetectLeap(tstTimeState& state, int64_t now, uint8_t ntpLeap) {
  if (state.byLeapDetected != 0) return;
  const char* message = nullptr;
  uint8_t direction = 0;
  if (state.byReceiverLeap == 1) {
    message = "P_Time: Leap detected on DCF";
    direction = LEAP_MODE_INSERT;
  } else if (ntpLeap == kNtpLeapInsert) {
    message = "P_Time: Leap detected on NTP 1";
    direction = LEAP_MODE_INSERT;
  } else if (ntpLeap == kNtpLeapDelete) {
    message = "P_Time: Leap detected on NTP -1";
    direction = LEAP_MODE_DELETE;
  } else {
    return;
  }
  const int64_t instant = NextLeapInstant(now);
  const int64_t ahead = instant - now;
  if (ahead > LEAP_DETECT_FIRST || ahead < LEAP_DETECT_LAST) return;
  state.byLeapDetected = direction;
  state.stTime.lLeapDate = static_cast<uint32_t>(instant);
  SetLeapSettings(state.stTime.byLeapMode, state.stTime.lLeapDate);
  PublishLeapDate(instant);
  PrintLogMsg(LOG_TYPE_INFO, message);
}

// The warning of a date whose second was inserted or deleted stays off: the
// second before the date, read once more after the step back, is the leap
// second itself (the outputs send second 0 of the new minute at its end).
void Warning(tstTimeState& state, int64_t now) {
  const tstTimeConfig& time = state.stTime;
  if (InWarning(time.byLeapMode, time.lLeapDate, now) && state.lLeapDone != time.lLeapDate) {
    if (!state.bLeapWarning) PrintLogMsg(LOG_TYPE_INFO, "P_Time: Leap warning on");
    state.bLeapWarning = true;
    SetORBState(ORB_STATE_LEAP_WARNING);
    byLeapSec.store(time.byLeapMode == LEAP_MODE_AUTO ? state.byLeapDetected : time.byLeapMode,
                    std::memory_order_relaxed);
    return;
  }
  if (state.bLeapWarning) PrintLogMsg(LOG_TYPE_INFO, "P_Time: Leap warning off");
  state.bLeapWarning = false;
  ClearORBState(ORB_STATE_LEAP_WARNING);
  byLeapSec.store(0, std::memory_order_relaxed);
}

// The step at the leap date, once per date. A loaded system may miss the
// pass of the second at the leap date itself: the first pass after it still
// steps when the warning was on in the pass before, so the second is never
// lost; a device that was not running across the date does not step.
void Step(tstTimeState& state, int64_t now, bool warnedBefore) {
  tstTimeConfig& time = state.stTime;
  if (time.lLeapDate == 0 || now < static_cast<int64_t>(time.lLeapDate)) return;
  const bool atDate = now == static_cast<int64_t>(time.lLeapDate) || warnedBefore;
  if (atDate && state.lLeapDone != time.lLeapDate) {
    state.lLeapDone = time.lLeapDate;
    const uint8_t direction = time.byLeapMode == LEAP_MODE_AUTO ? state.byLeapDetected : time.byLeapMode;
    if (direction == LEAP_MODE_DELETE) {
      PrintLogMsg(LOG_TYPE_INFO, "P_Time: we insert leap second -1");
      CorrectSystemTime(1, 0);
    } else if (direction == LEAP_MODE_INSERT) {
      PrintLogMsg(LOG_TYPE_INFO, "P_Time: we insert leap second 1");
      CorrectSystemTime(-1, 0);
    } else {
      PrintLogMsg(LOG_TYPE_ERROR, "P_Time: Insert leap second wrong mode");
    }
    state.byLeapDetected = 0;
  }
  if (time.byLeapMode != LEAP_MODE_AUTO) {
    time.byLeapMode = LEAP_MODE_OFF;
    SetLeapSettings(time.byLeapMode, time.lLeapDate);
    PublishLeapModeOff();
  }
}

}  // namespace

void SetLeapSettings(uint8_t mode, uint32_t date) {
  lLeapDateNow.store(date, std::memory_order_relaxed);
  byLeapModeNow.store(mode, std::memory_order_relaxed);
}

int CheckLeapSecondWarn(time_t t) {
  return InWarning(byLeapModeNow.load(std::memory_order_relaxed), lLeapDateNow.load(std::memory_order_relaxed),
                   static_cast<int64_t>(t))
             ? 1
             : 0;
}

int64_t NextLeapInstant(int64_t now) {
  const time_t t = static_cast<time_t>(now);
  tm utc{};
  gmtime_r(&t, &utc);
  if (utc.tm_mon > kJune) return UtcMidnight(utc.tm_year + 1, 0);
  return UtcMidnight(utc.tm_year, kJune + 1);
}

void LeapSecondStep(tstTimeState& state, int64_t now, uint8_t ntpLeap) {
  if (state.stTime.byLeapMode == LEAP_MODE_OFF) {
    // A warning still on when the mode was switched off ends now.
    if (state.bLeapWarning) Warning(state, now);
    return;
  }
  if (state.stTime.byLeapMode == LEAP_MODE_AUTO) DetectLeap(state, now, ntpLeap);
  const bool warnedBefore = state.bLeapWarning;
  Warning(state, now);
  Step(state, now, warnedBefore);
}
