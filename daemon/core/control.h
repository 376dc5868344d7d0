// P_Control, the supervision loop on the daemon's main thread.
//
// Once per pass of about 50 ms (five 10 ms sleeps) it evaluates the alarm
// relay, scans the alarm bits for edges and publishes them, checks that the
// FPGA runs, reads and publishes the supply voltages, supervises the power,
// checks that every worker thread is alive and feeds the watchdog, reads the
// alarm input and watches the two Ethernet links. Until the configuration is
// loaded it only checks the threads, drives the relay and feeds the
// watchdog every 100 ms.
#pragma once

#include "daemon/core/link_watch.h"
#include "daemon/core/power.h"

// The steps of the loop; one pass runs 1, 5, 3, 4, 2, 8, 6, 7.
enum eControlStep {
  CONTROL_WAIT_CONFIG = 0,
  CONTROL_RELAY = 1,
  CONTROL_THREADS = 2,
  CONTROL_FPGA = 3,
  CONTROL_POWER = 4,
  CONTROL_ALARM_SCAN = 5,
  CONTROL_LINK0 = 6,
  CONTROL_LINK1 = 7,
  CONTROL_ALARM_INPUT = 8,
};

// GPIO lines read by the loop.
constexpr uint8_t kGpioAlarmInput = 23;
// Watchdog timeout once the configuration is loaded, in seconds.
constexpr int CONTROL_WD_TIMEOUT = 5;

// The loop's local state.
struct tstControlState {
  int nStep = CONTROL_WAIT_CONFIG;
  int nScanIndex = 0;  // next alarm of the edge scan
  tstPowerTest stPowerTest;
  tstLinkWatch astLink[LINK_PORT_COUNT];
};

// Entry of the loop: all alarms cleared but the start event (alarm 0), relay
// state 0, both alarm queues empty, the local state at step 0.
void BeginControl(tstControlState& state);
// Runs one step and moves to the next; false when supervision is to end.
bool ControlStep(tstControlState& state);
// End of the loop: bControlActive cleared, bStopRequest set, both alarm
// queues emptied.
void EndControl();

// Runs the loop while bControlActive is set; returns when the daemon is to
// stop.
void P_Control();

// Writes the alarm bits, the relay state and the daemon state word into the
// Shared data area (when it exists).
void PublishAlarmState();
// The alarm input of a pass: byAlarmIn from GPIO 23, alarm 11 after the
// alarm input mode (1: while the line reads 1, 2: while it reads 0).
void CheckAlarmInput(uint8_t mode);
