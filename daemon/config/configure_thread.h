// The configuration thread P_Configure: it creates the Shared data area,
// publishes the configuration into it, brings the network up, and then,
// every 100 ms, saves and applies what the menu program and the SNMP agent
// changed in the area, runs the system requests (backup, restore, update,
// restart) and looks after a USB stick plugged into the device.
//
// StartConfigure and StopConfigure are declared with the other threads in
// daemon/core/threads.h.
#pragma once

#include <cstdint>

// USB stick states.
constexpr uint8_t USB_STICK_NONE = 0;     // no stick
constexpr uint8_t USB_STICK_OFFERED = 1;  // waiting for the operator's confirmation
constexpr uint8_t USB_STICK_COPYING = 2;  // telegram and program files being copied
constexpr uint8_t USB_STICK_DONE = 3;     // finished, waiting for the stick to be pulled

// Cycles between two looks at the USB stick, and the network information.
constexpr int32_t USB_CHECK_CYCLES = 5;
constexpr int32_t NWINFO_CYCLES = 100;
// USB checks the operator has to confirm a stick, and the file copy is given.
constexpr int32_t USB_CONFIRM_CHECKS = 120;
constexpr int32_t USB_COPY_CHECKS = 40;

// The maker's MAC address for a board whose FRAM holds none.
constexpr uint8_t DEFAULT_KARU_MAC[6] = {0x02, 0x4B, 0x7E, 0xFF, 0xFF, 0xFF};

// The local state of the thread.
struct tstConfigureState {
  uint8_t byStep = 0;                   // cycle step 0..3
  int32_t nNWInfoCount = 0;             // cycles until the network information is refreshed
  int32_t nUSBCount = USB_CHECK_CYCLES; // cycles until the next USB check
  uint8_t byUSBState = USB_STICK_NONE;
  int32_t nUSBTimer = 0;                // checks left in the current USB state
  uint8_t abyMAC[6] = {0, 0, 0, 0, 0, 0};
};

// The thread body; ignores its argument and returns 0 (null) when its run
// flag is cleared.
void* P_Configure(void* arg);

// The start of the thread: area, publication, MAC, network. False when the
// thread is to end after its first cycle (area or MAC failed).
bool ConfigureStartup(tstConfigureState& state);
// One step of the cycle (0 once, then 1, 3, 2, 1, ...).
void ConfigureStep(tstConfigureState& state);

// Disposes of the Shared data area's access object (Shutdown): the area
// stays usable for the other threads after P_Configure has ended, until
// this is called.
void ReleaseConfigDataBuffer();
