// Leap seconds: the warning in the hour before the leap date, the step of
// the time at the leap date, and in the automatic mode the detection of an
// announced leap second in the receiver's record or the NTP leap indicator.
#pragma once

#include <time.h>

#include <cstdint>

#include "daemon/time/time_state.h"

constexpr uint8_t LEAP_MODE_OFF = 0;
constexpr uint8_t LEAP_MODE_INSERT = 1;
constexpr uint8_t LEAP_MODE_AUTO = 2;
constexpr uint8_t LEAP_MODE_DELETE = 255;
constexpr int64_t LEAP_WARNING_SPAN = 3600;  // s before the leap date
// A detected leap second is taken from 3599 s to 2 s before its instant.
constexpr int64_t LEAP_DETECT_FIRST = 3599;
constexpr int64_t LEAP_DETECT_LAST = 2;

// The leap settings the outputs ask about (CheckLeapSecondWarn); the time
// thread sets them whenever it loads its settings.
void SetLeapSettings(uint8_t mode, uint32_t date);
// 1 when the leap mode is not 0 and LeapDate - 3600 <= t < LeapDate, else 0.
int CheckLeapSecondWarn(time_t t);

// The next 1 July or 1 January (of the next year when the month is after
// June), 00:00:00 UTC, after the instant.
int64_t NextLeapInstant(int64_t now);

// The leap-second step of a second (state 7) at system time `now`, when the
// leap mode is not 0: detection (mode 2), warning, step at the leap date,
// and the mode back to off after it (modes other than 2). `ntpLeap` is the
// NTP leap indicator of the last query (0 none, 1 insert, 2 delete).
void LeapSecondStep(tstTimeState& state, int64_t now, uint8_t ntpLeap);
