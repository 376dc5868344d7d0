// A scenario of the timekeeping simulator: the world, the board and the
// settings the device's time threads run with, read from a small text file.
//
// One setting per line, words separated by blanks; '#' starts a comment.
// Durations and offsets take a unit: ns, us, ms, s, m, h, d ("90m", "+100ms",
// "-2.5s"); instants are UTC "YYYY-MM-DDTHH:MM:SS" with an optional "Z".
//
//   duration 6h                   length of the run (1 s .. 31 d)
//   seed 7                        seed of the receiver's jitter and the oscillator's wander
//   start 2027-06-30T23:00:00Z    UTC of the world when the run starts
//   offset +100ms                 device clock minus world UTC at the start
//   oscillator ocxo               tcxo, ocxo or ideal (and its quartz type)
//   oscillator custom base=500 dpv=2000 neutral=1.65 wander=20 aging=2.74 type=0 seed=3
//                                 ppb, ppb per volt, volts, ppb, ppb a day; quartz
//                                 type; wander seed (else the scenario's seed)
//   receiver gps jitter 20ns delay 0 sats 8 leap normal
//                                 dcf77, gps or none; jitter RMS, extra delay,
//                                 satellites, leap announcement normal/announce/suppress
//   outage 2h 4h                  no reception from 2 h to 4 h after the start (one per run)
//   leap 2027-07-01T00:00:00Z +1  leap second of the world at the end of the day before (+1/-1)
//   manual 3h +1500ms             at 3 h the operator moves the time by +1.5 s (repeatable)
//   set CatchUp 100000            a time setting ("TIMESOURCE" or "TIME_ADJ" key)
//
// Without a "set SourceType" the source follows the receiver (1 DCF77,
// 2 GPS), without "set CoreType" the quartz type follows the oscillator.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/clock/oscillator.h"
#include "sim/receivers/receiver_settings.h"

namespace timesim {

struct Outage {
  int64_t from_ns = 0;  // since the start
  int64_t to_ns = 0;
};

struct ManualSetting {
  int64_t at_ns = 0;    // since the start
  int64_t diff_ns = 0;  // handed over as the manual difference
};

struct Leap {
  int64_t utc_s = 0;  // midnight after the leap second
  int direction = 0;
};

// A time setting of the configuration file.
struct TimeSetting {
  std::string section;
  std::string key;
  int64_t value = 0;
};

struct Scenario {
  int64_t duration_ns = int64_t{3600} * 1000000000;
  uint32_t seed = 1;
  int64_t start_utc_ns = int64_t{1804680000} * 1000000000;  // 2027-03-10T12:00:00Z
  int64_t offset_ns = 0;
  sim::OscModel oscillator;  // from a preset unless custom
  std::string oscillator_name = "tcxo";
  bool oscillator_seeded = false;  // seed= given; else the scenario's seed
  sim::ReceiverType receiver = sim::ReceiverType::kDcf77;
  int64_t jitter_ns = -1;  // -1: the receiver's own
  int64_t delay_ns = 0;
  int satellites = -1;     // -1: the receiver's own
  sim::LeapFault leap_fault = sim::LeapFault::kNone;
  std::vector<Outage> outages;
  std::vector<Leap> leaps;
  std::vector<ManualSetting> manuals;
  std::vector<TimeSetting> settings;
};

// Reads a scenario. On a bad line returns false with "line N: why" in *error
// (line 0 for what the file as a whole lacks or contradicts).
bool ParseScenario(const std::string& text, Scenario* scenario, std::string* error);

// The setting's value, or fallback when the scenario does not set it.
int64_t SettingOr(const Scenario& scenario, const std::string& key, int64_t fallback);

}  // namespace timesim
