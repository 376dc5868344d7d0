// The device clock of the simulated board. Its state lives in the board's
// folder, so every process of the device reads and sets one clock; the host
// clock is never touched. Its readings carry the placement of the root's
// world (world.h).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/clock.h"
#include "sim/board/board.h"
#include "sim/clock/clock_state.h"
#include "sim/world/world_state.h"

namespace sim {

// What `orbsim clock` shows.
struct ClockReading {
  ClockParams params;
  int64_t true_ns = 0;            // true time of the reading
  int64_t device_ns = 0;          // device time at true_ns
  int64_t utc_ns = 0;             // the world's UTC at true_ns
  int64_t slew_remaining_ns = 0;  // adjtime offset not yet applied
  FrequencyParts frequency;       // at true_ns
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

  // The board's side of the clock: a frequency error added to the
  // oscillator's (orbsim clock --freq), in ppb or in 1e-18.
  void SetFrequencyPpb(int64_t ppb);
  void SetFrequency(int64_t freq);
  // Moves the device time to the world's continuous UTC scale + offset
  // (orbsim; UTC itself while no leap second has passed).
  void SetOffsetFromTrue(int64_t offset_ns);
  // Chooses the oscillator model (the phase runs on without a jump).
  void SetOscillator(const OscModel& model);
  ClockReading Read();
  int64_t NowNs();

 private:
  // The parameters for a reading at true_ns, rebased first when the wander
  // since the last change would take long to integrate.
  ClockParams ParamsFor(int64_t true_ns);
  void Change(const std::function<void(ClockParams&)>& change);

  Board board_;
  ClockState state_;
  WorldState world_;
};

}  // namespace sim
