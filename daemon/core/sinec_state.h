// What the SINEC H1 output shares with the rest of the daemon: its alarms and
// bySINECState, which the redundancy thread reads.
#pragma once

#include <atomic>
#include <cstdint>

constexpr int ALARM_SINEC_NO_OFFSET = 26;  // no offset for the time-zone entry, or no valid mode
constexpr int ALARM_SINEC_FOREIGN = 27;    // another station sends while this one is master
constexpr int ALARM_SINEC_NO_MASTER = 28;  // the master's telegrams are missing while slave

// bySINECState values.
constexpr uint8_t SINEC_STATE_NORMAL = 0;
constexpr uint8_t SINEC_STATE_FOREIGN_MASTER = 1;  // another station sends while master
constexpr uint8_t SINEC_STATE_NO_MASTER = 2;       // no telegram from the master for 20 s

extern std::atomic<uint8_t> bySINECState;
