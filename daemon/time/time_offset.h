// Offsets of a source against the system time, in 64-bit nanoseconds (32-bit
// seconds times 10^9 would overflow), and their split into whole seconds and
// a sub-second part.
#pragma once

#include <cstdint>

#include "daemon/time/time_dcf_input.h"

constexpr int64_t NS_PER_S = 1000000000;
constexpr int64_t NS_PER_US = 1000;
constexpr int64_t US_PER_S = 1000000;
constexpr int64_t NS_PER_MS = 1000000;

struct tstSplitOffset {
  int32_t lSeconds;
  int32_t lNs;
};

// Whole seconds and the rest within -500000000 .. 499999999 ns (the nearest
// second); the seconds are held within the 32-bit range.
tstSplitOffset SplitNearest(int64_t ns);
// Whole seconds and the rest within 0 .. 999999999 ns (the second below).
tstSplitOffset SplitFloor(int64_t ns);

// Received time of the record minus the source offset minus the system time
// at the start of that second.
int64_t RecordOffsetNs(const tstDCFRecord& record, int32_t sourceS, int32_t sourceNs);

// The ns offset a measured phase gives: -(phase + source ns), plus 10^9 when
// below -499999999. False when that is not within one second (a phase count
// that cannot be one).
bool PhaseOffsetNs(int64_t phaseNs, int32_t sourceNs, int32_t* ns);

// Which measurement makes the full sample of a second that has both a
// telegram and maybe a phase: the telegram when it is off by the limit or
// more (or by more than maxSeconds), else the phase when one was measured.
enum class eFullSampleFrom { kTelegram, kPhase, kNone };
eFullSampleFrom ChooseFullSample(int64_t offsetNs, bool phase, int64_t limitNs, int32_t maxSeconds);
