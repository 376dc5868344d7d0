/*
 * Evaluates the oscillator's frequency error from the converter word and the true time: a steady
 * part (base and control voltage), the seeded wander and linear aging counted from
 * aging_origin_ns. OscPhase integrates the same three terms over a span into a FineNs phase.
 */
#include "sim/clock/oscillator.h"

#include "sim/clock/wander.h"

namespace sim {
namespace {

constexpr int64_t kFullScaleUv = 3300000;  // 3.3 V
constexpr int64_t kWordSteps = 65536;
constexpr int64_t kUvPerVolt = 1000000;

}  // namespace

int32_t ControlMicrovolts(uint16_t word) {
  // Truncating: word 65535 gives 3299949 µV, and word 0 gives 0.
  return static_cast<int32_t>(int64_t{word} * kFullScaleUv / kWordSteps);
}

int64_t OscSteadyError(const OscModel& model, uint16_t word) {
  int64_t from_neutral = int64_t{ControlMicrovolts(word)} - model.neutral_uv;
  return model.base + MulDiv(model.per_volt, from_neutral, kUvPerVolt);
}

int64_t OscErrorAt(const OscModel& model, uint16_t word, int64_t true_ns) {
  return OscSteadyError(model, word) + WanderAt(model.seed, model.wander, true_ns) +
         MulDiv(model.aging_per_day, true_ns - model.aging_origin_ns, kNsPerDay);
}

FineNs OscPhase(const OscModel& model, uint16_t word, int64_t from, int64_t to) {
  FineNs phase;
  if (to <= from) return phase;
  // The word is constant over the span, since a change of any part rebases the clock.
  phase += PhaseOf(OscSteadyError(model, word), to - from);
  if (model.aging_per_day != 0) {
    // Linear in time: the mean over the span is the value at its middle.
    int64_t middle = (from - model.aging_origin_ns) + (to - from) / 2;
    phase += PhaseOf(MulDiv(model.aging_per_day, middle, kNsPerDay), to - from);
  }
  phase += WanderPhase(model.seed, model.wander, from, to);
  return phase;
}

}  // namespace sim
