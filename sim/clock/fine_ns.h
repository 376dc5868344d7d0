// A time or phase in nanoseconds with a fraction of a nanosecond in units of
// 1e-18 ns, so that frequencies in units of 1e-18 (s/s) integrate without
// loss: a clock that is rebased every second keeps every attosecond.
#pragma once

#include <cstdint>

#include "sim/clock/mul_div.h"

namespace sim {

// Frequencies are relative errors in units of 1e-18 (attoseconds per second).
constexpr int64_t kFreqOne = 1000000000000000000;  // 1 s/s
constexpr int64_t kFreqPerPpb = 1000000000;        // 1e-9

struct FineNs {
  int64_t ns = 0;
  int64_t atto = 0;  // 0 .. kFreqOne - 1, always added to ns

  FineNs& operator+=(const FineNs& other) {
    ns += other.ns;
    atto += other.atto;
    if (atto >= kFreqOne) {
      atto -= kFreqOne;
      ++ns;
    }
    return *this;
  }
  FineNs operator-() const {
    FineNs negated;
    negated.ns = atto == 0 ? -ns : -ns - 1;
    negated.atto = atto == 0 ? 0 : kFreqOne - atto;
    return negated;
  }
};

// The phase a constant frequency (1e-18 units) gathers over span_ns >= 0.
inline FineNs PhaseOf(int64_t freq, int64_t span_ns) {
  QuotientRemainder qr = MulDivFloor(freq, span_ns, kFreqOne);
  FineNs phase;
  phase.ns = qr.quotient;
  phase.atto = qr.remainder;
  return phase;
}

}  // namespace sim
