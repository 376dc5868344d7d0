/*
 * Builds the wander frequency at each 64 s knot as a sum of 16 hashed octave values, each
 * interpolated between its own sparser points. Between knots it interpolates linearly. WanderPhase
 * integrates that piecewise-linear frequency one knot segment at a time, using the mean of the
 * line over each piece. The amplitude's magnitude is clamped to kMaxWander.
 */
#include "sim/clock/wander.h"

#include "sim/clock/clock_state.h"

namespace sim {
namespace {

constexpr int kOctaves = 16;
constexpr int kDayOctave = 10;  // 2^10 knots of 64 s: about 18 hours

uint64_t Mix(uint64_t x) {  // splitmix64
  x += 0x9E3779B97F4A7C15u;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
  return x ^ (x >> 31);
}

// Amplitude of octave o: amplitude * 2^((o - kDayOctave) / 2).
int64_t OctaveAmplitude(int64_t amplitude, int octave) {
  // 2^((o - kDayOctave) / 2) * 65536, exact for even octaves, sqrt(2) as
  // 92682/65536.
  int64_t scale = int64_t{1} << (16 + octave / 2 - kDayOctave / 2);
  // Octave 0 gives 1 << 11 = 2048, i.e. 1/32 = 2^-5 of the amplitude; octave 11 gives 65536 *
  // 92682 / 65536 = 92682, about 1.414.
  if (octave % 2 != 0) scale = scale * 92682 / 65536;
  return MulDiv(amplitude, scale, 65536);
}

// A value in [-scaled, scaled) for (seed, octave, index).
int64_t OctaveValue(uint64_t seed, int octave, int64_t scaled, int64_t index) {
  uint64_t h = Mix(seed ^ Mix(static_cast<uint64_t>(octave) << 56 ^ static_cast<uint64_t>(index)));
  // The top 16 bits of the hash as a value in [-32768, 32767]; the floored division maps it into
  // [-scaled, scaled).
  int64_t signed16 = static_cast<int64_t>(h >> 48) - 32768;
  return FloorDiv(scaled * signed16, 32768);
}

}  // namespace

int64_t WanderAtKnot(uint64_t seed, int64_t amplitude, int64_t knot) {
  if (amplitude == 0) return 0;
  if (amplitude > kMaxWander) amplitude = kMaxWander;
  // A negative amplitude acts as its absolute value.
  if (amplitude < 0) amplitude = -amplitude > kMaxWander ? kMaxWander : -amplitude;
  int64_t sum = 0;
  for (int octave = 0; octave < kOctaves; ++octave) {
    int64_t scaled = OctaveAmplitude(amplitude, octave);
    int64_t span = int64_t{1} << octave;
    // FloorDiv keeps negative knots in the right cell. Example: octave 2, knot 5 gives span 4,
    // index 1, position 1, so the value is first + (second - first) / 4.
    int64_t index = FloorDiv(knot, span);
    int64_t position = knot - index * span;
    int64_t first = OctaveValue(seed, octave, scaled, index);
    if (position == 0) {
      sum += first;
      continue;
    }
    int64_t second = OctaveValue(seed, octave, scaled, index + 1);
    sum += first + FloorDiv((second - first) * position, span);
  }
  return sum;
}

int64_t WanderAt(uint64_t seed, int64_t amplitude, int64_t true_ns) {
  if (amplitude == 0) return 0;
  int64_t knot = FloorDiv(true_ns, kWanderKnotNs);
  int64_t offset = true_ns - knot * kWanderKnotNs;
  int64_t first = WanderAtKnot(seed, amplitude, knot);
  int64_t second = WanderAtKnot(seed, amplitude, knot + 1);
  // Linear between the values at the knot before and after true_ns.
  return first + MulDiv(second - first, offset, kWanderKnotNs);
}

FineNs WanderPhase(uint64_t seed, int64_t amplitude, int64_t from, int64_t to) {
  FineNs phase;
  if (amplitude == 0 || to <= from) return phase;
  int64_t knot = FloorDiv(from, kWanderKnotNs);
  int64_t first = WanderAtKnot(seed, amplitude, knot);
  while (from < to) {
    int64_t knot_start = knot * kWanderKnotNs;
    // Each piece ends at the next knot or at `to`, whichever comes first.
    int64_t end = knot_start + kWanderKnotNs < to ? knot_start + kWanderKnotNs : to;
    int64_t second = WanderAtKnot(seed, amplitude, knot + 1);
    // The mean frequency over [from, end] of the line from first to second.
    int64_t mean = first + MulDiv(second - first, (from - knot_start) + (end - knot_start),
                                  2 * kWanderKnotNs);
    // The integral of a line over a piece equals its mean times the piece's length.
    phase += PhaseOf(mean, end - from);
    from = end;
    ++knot;
    // The end knot's value is reused as the next piece's start, so each knot is computed once.
    first = second;
  }
  return phase;
}

}  // namespace sim
