// The board's oscillator: its frequency error as a function of the control
// voltage (FPGA register 16) and of the true time.
//
//   error = base + per_volt * (volts - neutral) + wander(seed, t)
//           + aging_per_day * (t - aging_origin) / 1 day
//
// Frequencies are in units of 1e-18 (fine_ns.h); the control voltage is the
// converter word x 3.3 V / 65536, in microvolts.
#pragma once

#include <cstdint>

#include "sim/clock/fine_ns.h"

namespace sim {

struct OscModel {
  uint32_t type = 0;              // quartz type (coretype file), kIdealOscType: none
  int64_t base = 0;               // error at the neutral voltage
  int64_t per_volt = 0;           // change per volt of control voltage
  int32_t neutral_uv = 0;         // neutral control voltage, microvolts
  int64_t wander = 0;             // wander amplitude (about the change over a day)
  uint64_t seed = 0;              // of the wander
  int64_t aging_per_day = 0;      // change of the error per day
  int64_t aging_origin_ns = 0;    // true time from which the aging counts
};

constexpr uint32_t kIdealOscType = 255;
constexpr int64_t kNsPerDay = int64_t{86400} * 1000000000;

// Control voltage of a converter word, microvolts (truncated).
int32_t ControlMicrovolts(uint16_t word);
// The part of the error that does not change with time (base and voltage).
int64_t OscSteadyError(const OscModel& model, uint16_t word);
// The error at a true instant.
int64_t OscErrorAt(const OscModel& model, uint16_t word, int64_t true_ns);
// The phase the error adds from `from` to `to` (from <= to).
FineNs OscPhase(const OscModel& model, uint16_t word, int64_t from, int64_t to);

}  // namespace sim
