// The wander of an oscillator's frequency: a deterministic function of a seed
// and the true time, the same in every process and on every machine.
//
// Frequency knots lie every kWanderKnotNs of true time; between knots the
// frequency is linear. A knot's value is the sum of 16 octaves, octave o
// being values drawn from a hash of (seed, o, index) every 2^o knots and
// linearly interpolated, with an amplitude that grows as the square root of
// the octave's span, as a random walk of the frequency does: from about a
// minute to about a month the change over a span grows like its square root,
// and over about a day it is of the order of the model's wander amplitude.
#pragma once

#include <cstdint>

#include "sim/clock/fine_ns.h"

namespace sim {

constexpr int64_t kWanderKnotNs = int64_t{64} * 1000000000;
// Largest wander amplitude (1e-18 units, 10 ppm) for which the arithmetic
// stays within 64 bits.
constexpr int64_t kMaxWander = int64_t{10000} * kFreqPerPpb;

// Frequency (1e-18 units) at knot k.
int64_t WanderAtKnot(uint64_t seed, int64_t amplitude, int64_t knot);
// Frequency at a true instant.
int64_t WanderAt(uint64_t seed, int64_t amplitude, int64_t true_ns);
// The phase the wander adds from `from` to `to` (from <= to).
FineNs WanderPhase(uint64_t seed, int64_t amplitude, int64_t from, int64_t to);

}  // namespace sim
