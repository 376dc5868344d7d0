// The real-time clock in the time acquisition: the system time at start
// from the RTC and the difference saved when the time was last right, the
// difference kept up to date while the time runs, and the trim (the RTC's
// rate error in µs per second, a signed byte in the FRAM) learnt from it.
#pragma once

#include <sys/time.h>

#include <cstdint>

// 2001-01-01 00:00:00 UTC: a system time after it counts as valid.
constexpr int64_t TIME_VALID_AFTER = 978307200;
// Seconds after the last correction during which the RTC keeps its rate;
// later the trim is taken 10 lower.
constexpr int64_t RTC_TRIM_HOUR = 3600;
constexpr int RTC_OFF_TRIM_LOWER = 10;
// Seconds over which a trim is learnt.
constexpr int64_t RTC_TRIM_INTERVAL = 7200;

// Drift of the RTC since its last correction in µs: 0 when elapsed < 0 or
// no trim was read; trim x elapsed up to an hour, beyond it trim x 3600 +
// (elapsed - 3600) x (trim - 10).
int64_t RTCDriftCorrectionUs(int64_t elapsed, bool trimRead, int8_t trim);

// The step that brings the system time back to the saved difference with the
// RTC, corrected by the drift: saved - current + drift, in µs.
int64_t RTCStepUs(const timeval& saved, const timeval& current, int64_t driftUs);

// The trim after an interval: the rate (drift sum / elapsed seconds, held
// within -127..127) when no trim is stored or it is 0, else the stored trim
// one step towards the rate (unchanged when it is the rate).
int8_t NextRTCTrim(int64_t driftSumUs, int64_t elapsed, bool trimStored, int8_t stored);

// Reads the RTC-to-system difference and the RTC time, saves both in the
// FRAM, and returns the change against *diff in µs (0 when the RTC cannot be
// read); *diff becomes the new difference.
int64_t SetRTCTimeDiff(timeval* diff);
