/*
 * Works out how far an impulse line's clocks lag the local time within one dial turn, and how many
 * impulses to send. ImpulseDialOf builds the dial from the settings. ImpulsesDue is asked each
 * second and re-bases the line time. ImpulseDone advances the line time after each impulse.
 */
#include "daemon/outputs/line_impulse.h"

namespace {

constexpr double kHalfStep = 7.5;
constexpr int32_t kLongHalfStep = 8;
constexpr int32_t kShortHalfStep = 7;

int64_t FloorMod(int64_t value, int64_t cycle) {
  // Keeps the remainder in 0..cycle−1 for a positive cycle: −5 mod 60 gives 55.
  const int64_t r = value % cycle;
  return r < 0 ? r + cycle : r;
}

}  // namespace

int64_t ImpulseCycle(uint8_t catchUp) { return catchUp == 1 ? 86400 : catchUp == 2 ? 604800 : 43200; }

tstImpulseDial ImpulseDialOf(uint8_t clockFunction, uint8_t catchUp, uint16_t pulse, uint16_t pause,
                             int32_t lineTime) {
  tstImpulseDial dial;
  dial.lCycle = ImpulseCycle(catchUp);
  dial.wPulse = pulse;
  dial.wPause = pause;
  switch (clockFunction) {
    case 1:
      dial.nStep = 30;
      break;
    case 2:
      dial.nStep = 1;
      break;
    case 3:
      dial.nStep = 12;
      break;
    case 4:
      dial.bHalfStep = true;
      // Example: line time 13 has low bits 5, so the first step is 7 s.
      dial.nStep = (static_cast<uint32_t>(lineTime) & 0x7) < 5 ? kLongHalfStep : kShortHalfStep;
      break;
    default:
      dial.nStep = 60;
      break;
  }
  return dial;
}

int ImpulsesDue(int64_t local, int32_t& lineTime, const tstImpulseDial& dial) {
  const int64_t cycle = dial.lCycle;
  // Both positions lie in 0..cycle−1, so the lag lies strictly between −cycle and cycle.
  int64_t lag = FloorMod(local, cycle) - FloorMod(lineTime, cycle);
  lineTime = static_cast<int32_t>(local - lag);
  const double step = dial.bHalfStep ? kHalfStep : dial.nStep;
  // The turn is how long stepping the whole dial takes: a 43200-s cycle, 60-s steps and 300 + 300
  // ms give 432 s. Clocks 120 s behind get 2 impulses. Clocks 500 s ahead exceed 432, so the lag
  // becomes 42700 and is capped at 30.
  const double turn = static_cast<double>(cycle) * (dial.wPulse + dial.wPause) / 1000.0 / step;
  if (lag >= 0 && turn >= static_cast<double>(cycle - lag)) {
    lag = -lag;
  } else if (lag < 0 && static_cast<double>(-lag) >= turn) {
    lag += cycle;
  }
  if (!dial.bHalfStep || static_cast<double>(lag) / kHalfStep < 2) lag /= dial.nStep;
  if (lag < 0) return IMPULSE_WAIT;
  return lag > IMPULSE_MAX_DUE ? IMPULSE_MAX_DUE : static_cast<int>(lag);
}

void ImpulseDone(int32_t& lineTime, tstImpulseDial& dial) {
  lineTime += dial.nStep;
  if (dial.bHalfStep) dial.nStep = dial.nStep == kLongHalfStep ? kShortHalfStep : kLongHalfStep;
}
