/*
 * Moves the hands of a line's impulse clocks, kept per clock as half-seconds on the dial together
 * with the polarity of the last impulse that moved it. ApplyImpulse counts too-short and lost
 * impulses in the line record. SetImpulseHands puts the hands to a given position.
 */
#include "sim/lines/impulse_clocks.h"

namespace sim {

void ApplyImpulse(LineRecord& line, int64_t length_ns, int polarity) {
  if (length_ns < kMinImpulseNs) {
    ++line.too_short;
    return;
  }
  ++line.impulses;
  // The dial is in half-seconds, so a 43200 s dial wraps at 86400. A dial_s of 0 lets the hands
  // count up without wrapping.
  const int32_t dial = static_cast<int32_t>(line.dial_s) * 2;
  // A clock_count above kMaxLineClocks is capped to the size of the hands array.
  const uint32_t count = line.clock_count < kMaxLineClocks ? line.clock_count : kMaxLineClocks;
  for (uint32_t i = 0; i < count; ++i) {
    ImpulseHands& hands = line.hands[i];
    if (hands.polarity == polarity) {
      ++line.lost;
      continue;
    }
    hands.polarity = static_cast<uint8_t>(polarity);
    hands.half_s = dial > 0 ? (hands.half_s + line.step_half_s) % dial : hands.half_s + line.step_half_s;
  }
}

void SetImpulseHands(LineRecord& line, int64_t dial_seconds, int polarity, int index) {
  const int64_t dial = line.dial_s > 0 ? line.dial_s : 1;
  // Brings negative positions into range too: -10 on a 43200 s dial gives 43190. A dial_s of 0 is
  // taken as 1, so every position becomes 0.
  const int64_t seconds = ((dial_seconds % dial) + dial) % dial;
  // Covers all kMaxLineClocks slots, not only the first clock_count.
  for (int i = 0; i < kMaxLineClocks; ++i) {
    if (index >= 0 && i != index) continue;
    line.hands[i].half_s = static_cast<int32_t>(seconds * 2);
    line.hands[i].polarity = static_cast<uint8_t>(polarity);
  }
}

}  // namespace sim
