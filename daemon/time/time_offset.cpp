/*
 * Converts source offsets to 64-bit nanoseconds and splits them into 32-bit seconds and a
 * nanosecond rest, using floor division so negative offsets round the same way as positive ones.
 * Also turns a measured phase into a sub-second offset and decides whether the telegram or the
 * phase makes the full sample.
 */
#include "daemon/time/time_offset.h"

#include <cstdlib>
#include <limits>

namespace {

constexpr int64_t kHalfSecond = NS_PER_S / 2;

int32_t ClampSeconds(int64_t seconds) {
  if (seconds > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (seconds < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(seconds);
}

// C++ division truncates toward zero; the quotient is lowered by one when a remainder exists and
// the signs differ, e.g. -1 / 10^9 gives -1, not 0.
int64_t FloorDiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

tstSplitOffset SplitNearest(int64_t ns) {
  // Adding half a second before flooring rounds halves upward: -1500000000 ns gives -1 s and a
  // rest of -500000000 ns.
  const int64_t seconds = FloorDiv(ns + kHalfSecond, NS_PER_S);
  return {ClampSeconds(seconds), static_cast<int32_t>(ns - seconds * NS_PER_S)};
}

tstSplitOffset SplitFloor(int64_t ns) {
  const int64_t seconds = FloorDiv(ns, NS_PER_S);
  return {ClampSeconds(seconds), static_cast<int32_t>(ns - seconds * NS_PER_S)};
}

int64_t RecordOffsetNs(const tstDCFRecord& record, int32_t sourceS, int32_t sourceNs) {
  const int64_t seconds = static_cast<int64_t>(record.lReceivedS) - sourceS - static_cast<int64_t>(record.lSystemS);
  const int64_t us = static_cast<int64_t>(record.lReceivedUs) - static_cast<int64_t>(record.lSystemUs);
  return seconds * NS_PER_S + us * NS_PER_US - sourceNs;
}

bool PhaseOffsetNs(int64_t phaseNs, int32_t sourceNs, int32_t* ns) {
  int64_t offset = -(phaseNs + sourceNs);
  // A value below -499999999 moves up one second, e.g. -700000000 becomes 300000000.
  if (offset < -(kHalfSecond - 1)) offset += NS_PER_S;
  if (offset <= -NS_PER_S || offset >= NS_PER_S) return false;
  *ns = static_cast<int32_t>(offset);
  return true;
}

eFullSampleFrom ChooseFullSample(int64_t offsetNs, bool phase, int64_t limitNs, int32_t maxSeconds) {
  const int64_t magnitude = std::llabs(offsetNs);
  // magnitude / NS_PER_S counts whole seconds only, so maxSeconds plus a fraction still passes
  // that test; either limit alone picks the telegram.
  if (magnitude / NS_PER_S > maxSeconds || magnitude >= limitNs) return eFullSampleFrom::kTelegram;
  return phase ? eFullSampleFrom::kPhase : eFullSampleFrom::kNone;
}
