// The state machine of P_State, the redundancy state handler: every 10 s
// (second mod 10 = 1, 0.3 s into it) it sends the status telegram on the
// serial line and over UDP, then listens until the next second begins, and
// elects the role (state_role.h). Each call of StateStep does one step, its
// wait included; the thread resets its watch-dog counter between steps. The
// parts of a cycle are callable on their own for tests.
#pragma once

#include <time.h>

#include <cstddef>
#include <cstdint>

#include "daemon/config/config_records.h"
#include "daemon/services/state_frames.h"
#include "daemon/services/state_role.h"
#include "daemon/services/state_tele.h"

constexpr int ALARM_RED_SERIAL_LOST = 30;  // serial link to the partner lost
constexpr int ALARM_RED_LAN_LOST = 31;     // LAN link to the partner lost
constexpr int ALARM_RED_NEW_MASTER = 32;   // this device has just taken the master role

constexpr const char* STATE_SERIAL_DEVICE = "/dev/ttyS0";

constexpr uint8_t RED_MODE_OFF = 0;
constexpr uint8_t RED_MODE_SERIAL_LAN = 1;
constexpr uint8_t RED_MODE_SERIAL_ONLY = 2;

// Time-out counters, in cycles.
constexpr int STATE_SERIAL_TIMEOUT_LAN = 12;    // mode 1
constexpr int STATE_SERIAL_TIMEOUT_ONLY = 2;    // mode 2
constexpr int STATE_SERIAL_TIMEOUT_NO_LAN = 5;  // once the LAN link is lost
constexpr int STATE_LAN_TIMEOUT = 12;
constexpr int STATE_PING_CYCLES = 60;
constexpr int STATE_FRAME_RETRIES = 6;          // more reads of an incomplete frame

enum eStateStep {
  STATE_WAIT_CONFIG = 0,   // wait for the configuration, load "REDUNDANT"
  STATE_OPEN = 1,          // mode 0: master; else open the links
  STATE_SEND = 2,          // wait for the send instant, send
  STATE_RECEIVE = 3,       // receive window
  STATE_DECIDE = 4,        // the role election
  STATE_SERIAL_FRAME = 5,  // a serial frame is arriving
  STATE_LAN_TELE = 6,      // a LAN telegram arrived
  STATE_PARTNER_TELE = 7,  // take the partner's telegram
  STATE_PAUSE = 13,        // 10 ms, then the next cycle
  STATE_ENDED = 99,        // no serial port: the thread ends
};

struct tstStateMachine {
  eStateStep eState = STATE_WAIT_CONFIG;
  tstStateConfig stConfig{};
  int nSerialFd = -1;
  int nSocket = -1;
  int nSerialTimeout = 0;
  int nLanTimeout = 0;
  int nPingCounter = 0;
  bool bPingAnswered = true;        // the partner answers ping (or no telegram yet)
  bool bTeleReceived = false;       // a partner telegram this cycle
  uint32_t lPartnerAddress = 0;     // network order; 0 while unknown
  tstStatusFields stPartner{};      // the partner's last telegram
  tstRoleState stRole{};
  uint8_t abyRx[TELE_BUFFER_LEN]{};  // serial frame being collected
  uint8_t abyTele[TELE_BUFFER_LEN]{};  // the payload received
  size_t nTeleLen = 0;
  int nFrameRetries = 0;
};

// One step of the machine.
void StateStep(tstStateMachine& m);

// The send instant: a second whose number mod 10 is 1, 300000..399999 µs in.
bool StateSendDue(const timespec& now);
// The receive window ends when the time is at most 199999 µs into a second.
bool StateWindowOver(const timespec& now);

// The parts of a cycle.
// The time-out and ping counters of a fresh start.
void StateResetCounters(tstStateMachine& m);
// State 1 for modes 1 and 2: counters, serial line and socket.
void StateOpenLinks(tstStateMachine& m);
// State 2 at the send instant.
void StateSend(tstStateMachine& m);
// One attempt of the receive window (state 3): true when it found something
// (the machine moved on: 5 for a frame still arriving, 7 for a complete one,
// 6 for a LAN telegram).
bool StateReceivePass(tstStateMachine& m);
// One read of state 5: false while the frame is still incomplete.
bool StateSerialFrame(tstStateMachine& m);
// A complete serial payload of `length` bytes at the start of abyRx: the
// serial link works; state 7.
void TakeSerialTele(tstStateMachine& m, size_t length);
// States 6 and 7.
void StateLanTele(tstStateMachine& m);
void StatePartnerTele(tstStateMachine& m);
// End of the window: alarm 32 cleared, state 4.
void StateEndWindow(tstStateMachine& m);
// State 4 with its outcome applied to the shared values.
void StateDecide(tstStateMachine& m, uint32_t now);
// The input of the election from the machine and the shared values.
tstRoleInput StateRoleInput(const tstStateMachine& m, uint32_t now);
// Closes the serial line and the socket.
void StateCloseLinks(tstStateMachine& m);
