/*
 * Decides, from each new offset sample, how much of it to correct. NtpCorrection scales NTP
 * offsets, and VerifyBigOffset requires consecutive large offsets to agree before one is accepted.
 * AdaptWindow and WindowCorrection keep a window of expected offsets and cap the correction for
 * samples that fall outside it. Only tstBigOffset is updated in place; the callers hold every
 * other value.
 */
#include "daemon/time/clock_evaluate.h"

#include <algorithm>

namespace {

constexpr int32_t kNtpBigNs = 100000000;
constexpr int32_t kNtpStepNs = 1000000;
constexpr int64_t kAgreeNs = 15000000;
constexpr uint32_t kHalveFrom = 81;
constexpr uint32_t kKeepFrom = 50;
constexpr uint32_t kGrowth = 16;

int64_t Abs(int64_t v) { return v < 0 ? -v : v; }

}  // namespace

tstTimeS_NS NtpCorrection(const tstTimeS_NS& offset, int32_t jitterNs) {
  if (offset.lSec >= 1) return {0, kNtpBigNs};
  if (offset.lSec < 0) return {0, -kNtpBigNs};
  const int32_t ns = offset.lNs;
  // Examples: 900000 ns gives 300000; 3000000 ns with a jitter within 1 ms gives 750000.
  if (Abs(ns) <= kNtpStepNs) return {0, ns / 3};
  if (Abs(jitterNs) <= kNtpStepNs) return {0, ns / 4};
  return {0, ns < 0 ? -kNtpStepNs : kNtpStepNs};
}

bool VerifyBigOffset(const tstTimeS_NS& offset, tstBigOffset* state, tstTimeS_NS* diff) {
  *diff = TimeDiff(offset, state->stRef);
  // A disagreeing sample becomes the new reference and clears the confirmation, so acceptance
  // again needs two more agreeing samples.
  if (diff->lSec != 0 || diff->lNs > kAgreeNs) {
    state->stRef = offset;
    state->bConfirmed = false;
    return false;
  }
  if (!state->bConfirmed) {
    state->bConfirmed = true;
    return false;
  }
  return true;
}

uint32_t AdaptWindow(uint32_t windowUs, uint32_t inWindow) {
  uint64_t window = windowUs;
  if (inWindow >= kHalveFrom) {
    window /= 2;
  } else if (inWindow == 0) {
    window *= kGrowth;
  } else if (inWindow < kKeepFrom) {
    window *= 2;
  }
  return static_cast<uint32_t>(std::clamp<uint64_t>(window, WINDOW_MIN_US, WINDOW_MAX_US));
}

tstWindowCorrection WindowCorrection(int32_t offsetNs, uint32_t windowUs, uint32_t skipCounter) {
  tstWindowCorrection result{offsetNs, true, 0, false};
  // Example: with a window of 1000 us, an offset of 1.5 ms is outside it and is corrected by
  // 800000 ns, which is not logged.
  if (Abs(offsetNs) >= int64_t{windowUs} * 1000 && skipCounter < 2) {
    const int64_t step = int64_t{windowUs} * 800;
    result.lCorrNs = static_cast<int32_t>(offsetNs < 0 ? -step : step);
    result.bInWindow = false;
    if (step > BIG_CORRECTION_NS) {
      result.nBigLog = 2;
      result.bSkipToOne = true;
    }
    return result;
  }
  if (Abs(offsetNs) > BIG_CORRECTION_NS) result.nBigLog = 1;
  return result;
}
