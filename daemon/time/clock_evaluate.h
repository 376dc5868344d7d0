// Evaluation of a new sample: the NTP correction, the big-offset
// verification, the window of expected offsets and the correction it allows.
#pragma once

#include <cstdint>

#include "daemon/time/clock_time_ns.h"

constexpr uint32_t WINDOW_MIN_US = 1;
constexpr uint32_t WINDOW_MAX_US = 262144;
constexpr uint32_t WINDOW_ADAPT_SAMPLES = 100;
// A correction above it is logged.
constexpr int64_t BIG_CORRECTION_NS = 2000000;

// Correction of an NTP sample with the jitter against the previous offset
// (jitterNs, already wrapped): +-100 ms for whole seconds, else offset / 3
// within 1 ms, offset / 4 when the jitter is within 1 ms, else 1 ms in the
// offset's direction.
tstTimeS_NS NtpCorrection(const tstTimeS_NS& offset, int32_t jitterNs);

// The big-offset verification: an offset is taken at the third sample in a
// row when the second and third agree with the first within 15 ms.
struct tstBigOffset {
  tstTimeS_NS stRef;  // reference offset
  bool bConfirmed;    // one sample agreed with it
};
// True when the offset is accepted; *diff gets |offset - reference|.
bool VerifyBigOffset(const tstTimeS_NS& offset, tstBigOffset* state, tstTimeS_NS* diff);

// Window after WINDOW_ADAPT_SAMPLES counted samples of which inWindow lay in
// it: >= 81 halves it, 0 multiplies it by 16, 1..49 doubles it, 50..80 keeps
// it; limits WINDOW_MIN_US and WINDOW_MAX_US.
uint32_t AdaptWindow(uint32_t windowUs, uint32_t inWindow);

// Correction of a sample within 250 ms (ns only).
struct tstWindowCorrection {
  int32_t lCorrNs;
  bool bInWindow;  // counted as in window
  int nBigLog;     // 0 none, 1 "big correction 1", 2 "big correction 2"
  bool bSkipToOne; // the skip counter becomes 1
};
// Out of the window (|ns| >= window x 1000) with skip counter below 2: window
// x 800 ns in the offset's direction (logged above 2 ms, skip counter 1).
// Otherwise the offset itself (logged above 2 ms), in window.
tstWindowCorrection WindowCorrection(int32_t offsetNs, uint32_t windowUs, uint32_t skipCounter);
