// The device clock of the simulated board. Its state lives in the board's
// folder, so every process of the device reads and sets one clock; the host
// clock is never touched.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/clock.h"
#include "sim/board/board.h"
#include "sim/clock/clock_state.h"

namespace sim {

// What `orbsim clock` shows.
struct ClockReading {
  ClockParams params;
  int64_t true_ns = 0;            // true time of the reading
  int64_t device_ns = 0;          // device time at true_ns
  int64_t slew_remaining_ns = 0;  // adjtime offset not yet applied
};

class SimClock : public plat::Clock {
 public:
  explicit SimClock(const Board& board);

  void Now(timespec* ts) override;
  int Set(const timespec& ts) override;
  int Step(int64_t delta_ns) override;
  int AdjTime(const timeval* delta, timeval* olddelta) override;
  void Monotonic(timespec* ts) override;
  void SleepFor(int64_t ns) override;
  void SleepUntilInSecond(int64_t position_ns) override;

  // The board's side of the clock: the frequency error of the oscillator
  // behind the system time (the clock discipline drives it).
  void SetFrequencyPpb(int64_t ppb);
  // Moves the device time to true time + offset (orbsim).
  void SetOffsetFromTrue(int64_t offset_ns);
  ClockReading Read();
  int64_t NowNs();

 private:
  ClockState state_;
};

}  // namespace sim
