// One simulator run: the device's real time thread (P_Time) and clock
// discipline thread (P_Clock) on a fresh simulated device, in virtual time
// with a recorder that samples once a second of world time.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tools/timesim/scenario.h"
#include "tools/timesim/series.h"

namespace timesim {

struct RunOptions {
  bool keep_root = false;        // leave the device root for a look afterwards
  std::ostream* csv = nullptr;   // the samples as they come, if given
};

struct RunResult {
  std::vector<Sample> samples;
  double host_seconds = 0;
  std::string root;              // the device root (removed unless kept)
};

// False with a message when the device cannot be set up.
bool RunScenario(const Scenario& scenario, const RunOptions& options, RunResult* result, std::string* error);

}  // namespace timesim
