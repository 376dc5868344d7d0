// Process-wide values of the supervision loop.
#include "daemon/core/control_state.h"

tstGenConfig stGenConfig{};
std::atomic<uint8_t> byAlarmIn{0};
std::atomic<int> nLink0State{-1};
std::atomic<int> nLink1State{-1};
