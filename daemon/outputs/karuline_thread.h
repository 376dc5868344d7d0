// The loop of a clock-line thread (P_Karuline_x) for line 1 or 2: steps
// until `run` is cleared (or a failed status read of a KRL line clears it),
// resetting the line's watch-dog counter after every step; the line is
// switched off (command 0) at the end.
#pragma once

#include <atomic>
#include <cstdint>

void RunKarulineLoop(uint8_t line, std::atomic<bool>& run);
