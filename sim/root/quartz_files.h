// The quartz parameter files of the oscillator types the simulated board
// models, "/orbapp/bin/coretype000.conf", "...001.conf", ...
#pragma once

namespace sim {

class Board;

// Writes one file per type that has one (osc_presets.h); false on failure.
bool InstallQuartzFiles(const Board& board);

}  // namespace sim
