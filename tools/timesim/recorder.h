// What the simulator records each second: the true offset of the device
// clock from the world's UTC, its frequency error, and what the time
// threads publish (correction, stratum, quality, window, alarms).
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

#include "sim/board/board.h"
#include "sim/clock/sim_clock.h"
#include "tools/timesim/series.h"

namespace timesim {

class Recorder {
 public:
  Recorder(const sim::Board& board, int max_stratum);

  // The sample at the present instant, t_s seconds after the start.
  Sample Take(int64_t t_s);

 private:
  // The window of the last trim-log line written since the previous look.
  void FollowTrimLog();

  sim::SimClock clock_;
  std::string trim_log_;
  std::ifstream::pos_type trim_read_ = 0;
  std::string partial_;
  int64_t window_us_ = 0;
  int max_stratum_;
};

// The window (last field) of a trim-log data line; false for other lines.
bool TrimLogWindow(const std::string& line, int64_t* window_us);

}  // namespace timesim
