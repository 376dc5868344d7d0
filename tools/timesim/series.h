// One sample of a simulator run per second of world time, and the figures
// that sum a run up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace timesim {

struct Sample {
  int64_t t_s = 0;              // seconds since the start
  int64_t utc_ns = 0;           // the world's UTC (POSIX)
  int64_t offset_ns = 0;        // device clock - world UTC
  int32_t correction_us = 0;    // current correction published by the clock discipline
  double frequency_ppb = 0;     // frequency error of the device clock, all parts
  double oscillator_ppb = 0;    // of which the oscillator (without the time base's slew)
  double voltage = 0;           // control voltage of the oscillator, V
  int stratum = 16;
  int quality = 0;              // source quality 0..100
  int64_t window_us = 0;        // window of the clock discipline (last trim-log line)
  bool synchronised = false;    // stratum below "MaxStratum" and lORBState bit 0x200
  std::string alarms;           // alarm numbers set, separated by '/'
};

// The span of a run after which |offset| stays below a bound, and the
// offsets from then on.
struct Settling {
  int64_t at_s = -1;      // first second of the final stretch below the bound; -1 never
  double rms_ns = 0;      // RMS of the offset from then on
  double max_abs_ns = 0;  // largest |offset| from then on
};

struct Summary {
  Settling below_1ms;
  Settling below_1us;
  int64_t synchronised_s = -1;  // first second synchronised; -1 never
  double rms_last_hour_ns = 0;  // RMS of the offset over the last hour (or the run)
  int64_t final_offset_ns = 0;
  double outage_max_abs_ns = -1;  // largest |offset| during the receiver's outage; -1 when no sample lies in one
  int64_t samples = 0;
  double host_seconds = 0;      // how long the run took on the host
};

Settling SettlingBelow(const std::vector<Sample>& samples, int64_t bound_ns);
// outage_from_s .. outage_to_s (seconds since the start, end excluded):
// the receiver's outage, if the run had one (from >= to: none).
Summary Summarise(const std::vector<Sample>& samples, double host_seconds, int64_t outage_from_s = 0,
                  int64_t outage_to_s = 0);

}  // namespace timesim
