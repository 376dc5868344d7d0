/*
 * Defines the handover words, each starting idle: no command, no press, nothing pending.
 */
#include "daemon/config/config_handover.h"

std::atomic<uint8_t> byDisplayCmd{DISPLAY_CMD_NONE};
std::atomic<uint8_t> byButton{0};
std::atomic<int> nSendEmptyTZTable{0};
CManualTimeDiff stManualTimeDiff;
