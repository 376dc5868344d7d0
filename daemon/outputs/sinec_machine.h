// The state machine of P_SINEC. It configures the SINEC H1 driver with the
// local offset and a state word and lets it send while this device is the
// redundancy master; while it is the slave it watches that the master's
// telegrams arrive. Each call of SinecStep does one step, its wait included
// (500 ms when idle); the thread resets its watch-dog counter between steps.
#pragma once

#include <cstdint>

#include "daemon/config/config_records.h"

enum eSinecStep {
  SINEC_START = 1,     // wait for the configuration, read "SINEC"
  SINEC_READY,         // wait for the time, a mode and a port mask
  SINEC_ROLE,          // set up the driver for the redundancy role
  SINEC_MASTER,        // send; watch for other stations
  SINEC_SLAVE,         // listen for the master
  SINEC_LINK_WAIT,     // slave: a configured port has no link
  SINEC_LINK_SETTLE,   // slave: every link is back, 5 s more
};

struct tstSinecMachine {
  int nFd = -1;                    // the open driver
  eSinecStep eState = SINEC_START;
  tstSinecConfig stConfig{};
  int32_t lOffset = 0;             // the offset last obtained for the entry
  bool bTeleSeen = false;          // master: a foreign telegram was noted
  int64_t llLastTeleNs = 0;        // monotonic instant of the last telegram noted
  int nRoleLosses = 0;             // slave role lost and regained since the last telegram
  int64_t llSettleEndNs = 0;       // end of the 5 s after the links came back
};

// The interval the driver sends at, in seconds.
constexpr int32_t SINEC_INTERVAL_S = 10;
// State word of the telegrams: 8, +1 while alarm 17 is raised, +0x800 in summer time.
constexpr int32_t SINEC_STATE_BASE = 0x8;
constexpr int32_t SINEC_STATE_NO_SAMPLE = 0x1;
constexpr int32_t SINEC_STATE_SUMMER = 0x800;

// One step of the machine.
void SinecStep(tstSinecMachine& m);

// The state word for the alarms as they stand now.
int32_t SinecStateWord(bool bSummer);

// Computes the offset and summer flag of the configured mode and entry at
// the device's present time, raises or clears alarm 26, and writes offset
// and state word to the driver.
void WriteSinecTime(tstSinecMachine& m);
