/*
 * Defines the shared SINEC state word, which starts at normal.
 */
#include "daemon/core/sinec_state.h"

std::atomic<uint8_t> bySINECState{SINEC_STATE_NORMAL};
