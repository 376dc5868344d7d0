// What an impulse line does next: the clocks' lag behind the local time,
// whether to catch them up, step them in time or let them wait, and the
// steps of their dial.
#pragma once

#include <cstdint>

// The most impulses counted due at once.
constexpr int IMPULSE_MAX_DUE = 30;
// Impulses due while the clocks are ahead and wait for the time.
constexpr int IMPULSE_WAIT = -1;

// The dial of the impulse clocks of a line.
struct tstImpulseDial {
  int64_t lCycle = 43200;   // s, one turn of the dial
  int32_t nStep = 60;       // s per impulse (8 or 7 on the 7.5-s clock)
  bool bHalfStep = false;   // the 7.5-s clock: steps of 8 and 7 s alternately
  uint16_t wPulse = 300;    // impulse length, ms
  uint16_t wPause = 300;    // pause after a catch-up impulse, ms
};

// Dial cycle of "IMP_CatchUp": 1 = a day, 2 = a week, other = 12 hours.
int64_t ImpulseCycle(uint8_t catchUp);
// The dial of the line's settings; the 7.5-s clock ("IMP_ClockFunktion" 4)
// starts with 8 s when bits 2-0 of the line time are below 5, else 7 s.
tstImpulseDial ImpulseDialOf(uint8_t clockFunction, uint8_t catchUp, uint16_t pulse, uint16_t pause,
                             int32_t lineTime);

// The impulses due when the local time of the coming second is `local`
// (now + 1 s + offset) and the clocks show `lineTime`: IMPULSE_WAIT while
// the clocks wait, 0 when they are in step, else 1..IMPULSE_MAX_DUE. The
// line time is re-based to the dial turn of `local`. Clocks behind that
// would need longer to catch up than to wait for the time wait instead;
// clocks ahead that would wait at least as long as a whole turn of the dial
// takes are stepped through the dial.
int ImpulsesDue(int64_t local, int32_t& lineTime, const tstImpulseDial& dial);

// After an impulse: the line time moves on by the step; the 7.5-s clock
// switches between 8 and 7 s.
void ImpulseDone(int32_t& lineTime, tstImpulseDial& dial);
