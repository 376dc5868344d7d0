// The per-second tick of the outputs that program the FPGA one second ahead
// (DCF outputs, time channel): a tick is the first 70 ms of a second that
// has not been handled yet, or, after the clock stepped back (behind the
// second last handled, or behind the time of the last poll), the moment that
// is seen. Between ticks the thread
// sleeps until 960 ms into the second, then in 10 ms steps across the
// second mark.
#pragma once

#include <time.h>

#include <cstdint>

// The window after a second mark in which its tick is handled, the instant
// from which the wait goes on in short steps, and the wake-up before it.
constexpr int64_t TICK_WINDOW_NS = 70000000;
constexpr int64_t TICK_LATE_NS = 950000000;  // more than 949999 us into the second
constexpr int64_t TICK_WAKE_NS = 960000000;
constexpr int64_t TICK_SHORT_SLEEP_NS = 10000000;

// The second last handled (none at first), and the device time at the
// last poll.
struct tstSecondTick {
  bool bHandled = false;
  int64_t lSecond = 0;
  int64_t llSeenNs = 0;
};

enum class eTickAction {
  kDue,         // handle the second now
  kSleepShort,  // sleep 10 ms
  kSleepUntil,  // sleep until 960 ms into the second
};

// What to do at the device time `now`.
eTickAction TickAction(const tstSecondTick& tick, const timespec& now);

// One poll of the device clock: when a tick is due, records its second as
// handled, stores it in *second and returns true; otherwise sleeps as
// TickAction says and returns false (the caller polls again).
bool PollSecondTick(tstSecondTick& tick, int64_t* second);

// Second of the minute, second of the hour and minute of the hour (each from
// 0) of a time in seconds since 1970 (UTC).
int SecondOfMinute(int64_t t);
int SecondOfHour(int64_t t);
int MinuteOfHour(int64_t t);
