// The legal time of Germany that the DCF77 transmitter sends: Central
// European Time (UTC+1), and Central European Summer Time (UTC+2) from the
// last Sunday of March, 01:00 UTC, to the last Sunday of October, 01:00 UTC
// (the EU rule).
#pragma once

#include <cstdint>

namespace sim {

constexpr int64_t kCetOffsetS = 3600;
constexpr int64_t kSummerShiftS = 3600;

// Summer time is in force at this UTC instant (POSIX seconds).
bool GermanSummerTime(int64_t utc_s);
// The UTC instant (POSIX seconds) of the change of season in the year of
// utc_s: to summer time (summer = true) or back.
int64_t GermanSeasonChange(int64_t utc_s, bool summer);
// German legal time at a UTC instant, as seconds since 1970 counted in local time.
int64_t GermanLocalTime(int64_t utc_s);

}  // namespace sim
