// The state machine of P_State.
#include "daemon/services/state_machine.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <cstring>

#include "daemon/core/alarms.h"
#include "daemon/core/daemon_state.h"
#include "daemon/core/sinec_state.h"
#include "daemon/config/configuration.h"
#include "daemon/hw/crc16.h"
#include "daemon/hw/serial_port.h"
#include "daemon/services/state_ping.h"
#include "daemon/time/time_shared.h"
#include "platform/clock.h"
#include "platform/io.h"
#include "src/orblog/orb_log.h"

namespace {

// Sleep of each WaitForConfig poll before ORB_STATE_CONFIGURED is set, and of each OpenStep pass
// in mode 0. A change of the redundancy configuration is therefore seen within about half a
// second.
constexpr int64_t kConfigWaitMs = 500;
// Sleep between checks for the send slot and between empty receive passes. It is half the 100 ms
// send slot of StateSendDue (300000..399999 µs), so the slot is checked more than once when the
// steps themselves take little time.
constexpr int64_t kCycleStepMs = 50;
constexpr int64_t kFrameRetryMs = 10;
// Pause of STATE_PAUSE before SendStep waits for the next send slot, ten seconds after the one
// just used.
constexpr int64_t kPauseMs = 10;
constexpr int kSerialBaud = 19200;
constexpr int kSerialBits = 8;
constexpr int kSerialParity = 0;
constexpr int kSerialStop = 1;
// Send slot and end of the receive window, in µs into a second. The window opens at 0.3 s or
// later, when StateSend leaves, and is over only once a check falls in the first 0.2 s of a later
// second.
constexpr long kSendFromUs = 300000;
constexpr long kSendToUs = 399999;
constexpr long kWindowEndUs = 199999;
constexpr time_t kCycleSeconds = 10;
constexpr time_t kSendSecond = 1;
// Both role bits. SetRoleBits leaves at most one of them set, and a change of configuration clears
// both.
constexpr uint32_t kRoleBits = ORB_STATE_RED_MASTER | ORB_STATE_RED_SLAVE;

// Wall time of the device clock, used for the send slot, the window end and the election's lNow in
// whole seconds.
timespec DeviceNow() {
  timespec now{};
  plat::DeviceClock().Now(&now);
  return now;
}

// Counted in 10 s cycles. In mode 2 the counter starts at 2: the first StateSend takes it to 1 and
// the second to 0, so the serial alarm comes in the second window without a serial telegram.
int SerialTimeoutOf(const tstStateMachine& m) {
  return m.stConfig.byMode == RED_MODE_SERIAL_ONLY ? STATE_SERIAL_TIMEOUT_ONLY : STATE_SERIAL_TIMEOUT_LAN;
}

// Any value above 0xFFFF gives STATE_DEFAULT_PORT (14338). Other values are cast to 16 bits as
// they stand.
uint16_t PortOf(const tstStateMachine& m) {
  // "Port" -1 stands for the default port.
  return m.stConfig.lPort > 0xFFFF ? STATE_DEFAULT_PORT : static_cast<uint16_t>(m.stConfig.lPort);
}

// The address configured for the partner (network order), 0 when none.
uint32_t ConfiguredPartner(const tstStateMachine& m) {
  // inet_pton returns 1 only for a valid dotted IPv4 text, and s_addr stays in network order.
  // Other text gives 0, which StateSend reads as "partner unknown" and retries next cycle.
  in_addr address{};
  if (inet_pton(AF_INET, m.stConfig.szIPAddrORB2, &address) != 1) return 0;
  return address.s_addr;
}

// When both bits are set, master wins.
eRedRole RoleOfBits(uint32_t state) {
  if ((state & ORB_STATE_RED_MASTER) != 0) return eRedRole::kMaster;
  if ((state & ORB_STATE_RED_SLAVE) != 0) return eRedRole::kSlave;
  return eRedRole::kNone;
}

// Only the bits of other roles are cleared, so a role that is kept is never seen cleared in
// between. For example, kSlave clears MASTER and sets SLAVE, while kNone clears both.
void SetRoleBits(eRedRole role) {
  const uint32_t bits = role == eRedRole::kMaster  ? ORB_STATE_RED_MASTER
                        : role == eRedRole::kSlave ? ORB_STATE_RED_SLAVE
                                                   : 0;
  ClearORBState(kRoleBits & ~bits);
  if (bits != 0) SetORBState(bits);
}

int OpenRedundancySerial() {
  const int fd = OpenSerial(STATE_SERIAL_DEVICE);
  if (fd < 0) return -1;
  // On a failed SetSerial the descriptor is closed, so a failed open leaves nothing open and
  // returns -1.
  if (SetSerial(fd, kSerialBaud, kSerialBits, kSerialParity, kSerialStop) < 0) {
    plat::Close(fd);
    return -1;
  }
  return fd;
}

void WaitForConfig(tstStateMachine& m) {
  if (!TestORBState(ORB_STATE_CONFIGURED)) {
    plat::SleepMs(kConfigWaitMs);
    return;
  }
  GetStateParam(&m.stConfig);
  // The change flag is cleared together with loading the parameters. Otherwise OpenStep would see
  // the change just read and return here at once.
  ClearConfigChanged(CFG_CHANGED_REDUNDANCY);
  m.eState = STATE_OPEN;
}

void OpenStep(tstStateMachine& m) {
  if (TestConfigChanged(CFG_CHANGED_REDUNDANCY)) {
    ClearORBState(ORB_STATE_RED_MASTER);
    PrintLogMsg(LOG_TYPE_INFO, "P_State: Clear MASTER 1");
    m.eState = STATE_WAIT_CONFIG;
    return;
  }
  // Mode 0 stays in STATE_OPEN and sets MASTER on every pass, but opens no link. Only a change of
  // configuration leaves this state.
  if (m.stConfig.byMode == RED_MODE_OFF) {
    // A single device is always master.
    SetORBState(ORB_STATE_RED_MASTER);
    plat::SleepMs(kConfigWaitMs);
    return;
  }
  StateOpenLinks(m);
}

void SendStep(tstStateMachine& m) {
  // InitOpenSocket is not checked in StateOpenLinks, so a failed socket is caught here. The serial
  // line is closed and the configuration is read again, which retries the open.
  if (m.nSocket < 0) {
    PrintLogMsg(LOG_TYPE_ERROR, "P_State: No socket!");
    StateCloseLinks(m);
    m.eState = STATE_WAIT_CONFIG;
    return;
  }
  if (TestConfigChanged(CFG_CHANGED_REDUNDANCY)) {
    // A new configuration starts from no role, no serial link and none of the three redundancy
    // alarms, before the links are opened again.
    ClearORBState(kRoleBits | ORB_STATE_RED_SERIAL_LINK);
    for (int alarm : {ALARM_RED_SERIAL_LOST, ALARM_RED_LAN_LOST, ALARM_RED_NEW_MASTER}) ClearAlarm(stAlarm, alarm);
    StateCloseLinks(m);
    m.eState = STATE_WAIT_CONFIG;
    return;
  }
  if (!StateSendDue(DeviceNow())) {
    plat::SleepMs(kCycleStepMs);
    return;
  }
  StateSend(m);
}

void ReceiveStep(tstStateMachine& m) {
  // Checked before any read, so the window ends within about 50 ms of the next second's start,
  // even while telegrams keep coming.
  if (StateWindowOver(DeviceNow())) {
    StateEndWindow(m);
    return;
  }
  // The sleep comes only when nothing was found, so a frame or datagram just found is handled in
  // the very next step.
  if (!StateReceivePass(m)) plat::SleepMs(kCycleStepMs);
}

}  // namespace

bool StateSendDue(const timespec& now) {
  // Example: tv_sec 41 with tv_nsec 350000000 gives us = 350000 and 41 % 10 = 1, so the send is
  // due. With tv_nsec 400000000, us = 400000 is past the slot.
  const long us = now.tv_nsec / 1000;
  return now.tv_sec % kCycleSeconds == kSendSecond && us >= kSendFromUs && us <= kSendToUs;
}

bool StateWindowOver(const timespec& now) { return now.tv_nsec / 1000 <= kWindowEndUs; }

void StateResetCounters(tstStateMachine& m) {
  // bPingAnswered starts true and nFailures at 0, so the first election sees no failure counted.
  m.nSerialTimeout = SerialTimeoutOf(m);
  m.nLanTimeout = STATE_LAN_TIMEOUT;
  m.nPingCounter = STATE_PING_CYCLES;
  m.bPingAnswered = true;
  m.stRole.nFailures = 0;
}

void StateOpenLinks(tstStateMachine& m) {
  StateResetCounters(m);
  // The CRC table is built before the first frame is built or checked.
  InitCrcTable();
  m.nSerialFd = OpenRedundancySerial();
  if (m.nSerialFd < 0) {
    PrintLogMsg(LOG_TYPE_ERROR, "P_State: No serial port\n");
    // STATE_ENDED is final: StateStep does nothing in it.
    m.eState = STATE_ENDED;
    return;
  }
  m.nSocket = InitOpenSocket(PortOf(m));
  m.eState = STATE_SEND;
}

void StateSend(tstStateMachine& m) {
  uint8_t payload[STATUS_TELE_LEN];
  // lMasterSince goes into the telegram, so the partner can compare it with its own in
  // DecideMaster.
  PrepStatusTele(payload, m.stRole.lMasterSince);
  SendSerialTele(m.nSerialFd, payload);
  if (m.lPartnerAddress != 0) {
    SendLANTele(m.nSocket, payload, m.lPartnerAddress, PortOf(m));
  } else {
    // The first datagram goes out a cycle later.
    m.lPartnerAddress = ConfiguredPartner(m);
  }
  // Decremented once per send, so each counter counts 10 s cycles. For example, STATE_LAN_TIMEOUT
  // 12 runs out after 12 sends without a LAN telegram.
  --m.nSerialTimeout;
  --m.nLanTimeout;
  --m.nPingCounter;
  // A new frame is collected from scratch. Clearing bTeleReceived makes the election see only
  // telegrams of this window.
  m.abyRx[0] = 0;
  m.bTeleReceived = false;
  m.eState = STATE_RECEIVE;
}

bool StateReceivePass(tstStateMachine& m) {
  const int serial = ReadSerialTele(m.nSerialFd, m.abyRx);
  if (serial > 0) {
    TakeSerialTele(m, static_cast<size_t>(serial));
    return true;
  }
  // Bytes collected without a whole frame: STATE_SERIAL_FRAME finishes the frame with 10 ms pauses
  // instead of 50 ms.
  if (serial == 0 && m.abyRx[0] > 0) {
    m.nFrameRetries = 0;
    m.eState = STATE_SERIAL_FRAME;
    return true;
  }
  if (serial < 0) m.abyRx[0] = 0;  // not a frame: dropped
  size_t length = 0;
  // ReadLANTele runs before the mode check, so in mode 2 datagrams are still taken from the socket
  // but ignored.
  if (ReadLANTele(m.nSocket, m.abyTele, &length) == 0 && m.stConfig.byMode != RED_MODE_SERIAL_ONLY) {
    m.nTeleLen = length;
    ClearAlarm(stAlarm, ALARM_RED_LAN_LOST);
    m.nLanTimeout = STATE_LAN_TIMEOUT;
    m.eState = STATE_LAN_TELE;
    return true;
  }
  // Only one time-out check runs per pass, serial first.
  if (m.nSerialTimeout <= 0) {
    SetAlarm(stAlarm, ALARM_RED_SERIAL_LOST);
    ClearORBState(ORB_STATE_RED_SERIAL_LINK);
    // Set to 1, so later passes of this window reach the LAN and ping checks. The next StateSend
    // brings it back to 0, so the alarm is set again each cycle until TakeSerialTele restores the
    // counter.
    m.nSerialTimeout = 1;
  } else if (m.nLanTimeout <= 0 && m.lPartnerAddress != 0 && m.stConfig.byMode != RED_MODE_SERIAL_ONLY) {
    SetAlarm(stAlarm, ALARM_RED_LAN_LOST);
    // Without the LAN the serial link's silence counts sooner. Only ever
    // shortened: set back in every pass, it would never run out, and the
    // loss of both links would go unnoticed.
    if (m.nSerialTimeout > STATE_SERIAL_TIMEOUT_NO_LAN) m.nSerialTimeout = STATE_SERIAL_TIMEOUT_NO_LAN;
  } else if (m.nPingCounter <= 0) {
    char address[INET_ADDRSTRLEN] = {};
    StatusAddressText(m.lPartnerAddress, address, sizeof address);
    // ping waits up to 1 s inside this step. With no partner address the result is false without a
    // ping.
    m.bPingAnswered = m.lPartnerAddress != 0 && CheckMaster(address) == 1;
    // The next StateSend brings it to 0, so after the first 60 cycles without a telegram the
    // partner is pinged every cycle.
    m.nPingCounter = 1;
  }
  return false;
}

bool StateSerialFrame(tstStateMachine& m) {
  const int serial = ReadSerialTele(m.nSerialFd, m.abyRx);
  if (serial > 0) {
    TakeSerialTele(m, static_cast<size_t>(serial));
    return true;
  }
  // The counter is raised before the comparison. Six incomplete reads stay here, and the seventh
  // drops the partial frame after about 60 ms of 10 ms pauses.
  if (serial < 0 || ++m.nFrameRetries > STATE_FRAME_RETRIES) {
    m.abyRx[0] = 0;
    m.eState = STATE_RECEIVE;
    return true;
  }
  return false;
}

void TakeSerialTele(tstStateMachine& m, size_t length) {
  // The payload is copied out before abyRx is reset. ReadSerialTele refuses payloads above
  // TELE_PAYLOAD_MAX, so length fits abyTele.
  std::memcpy(m.abyTele, m.abyRx, length);
  m.nTeleLen = length;
  m.abyRx[0] = 0;
  m.nSerialTimeout = SerialTimeoutOf(m);
  ClearAlarm(stAlarm, ALARM_RED_SERIAL_LOST);
  SetORBState(ORB_STATE_RED_SERIAL_LINK);
  m.eState = STATE_PARTNER_TELE;
}

void StateLanTele(tstStateMachine& m) {
  // The serial link, while it works, is the one to trust.
  m.eState = TestORBState(ORB_STATE_RED_SERIAL_LINK) ? STATE_RECEIVE : STATE_PARTNER_TELE;
}

void StatePartnerTele(tstStateMachine& m) {
  // Set first, so an unparsable or foreign telegram simply continues the window with bTeleReceived
  // unchanged.
  m.eState = STATE_RECEIVE;
  uint16_t type = 0;
  tstStatusFields fields;
  if (ParseStatusTele(m.abyTele, m.nTeleLen, &type, &fields) == 0 || type != STATUS_TELE_TYPE) return;
  m.stPartner = fields;
  // Stored to the shared atomic values.
  byStratumLink.store(fields.byStratum, std::memory_order_relaxed);
  bySourceLink.store(fields.bySource, std::memory_order_relaxed);
  // An address 0 would send the next telegrams to this device itself.
  if (fields.lAddress != 0) m.lPartnerAddress = fields.lAddress;
  m.bTeleReceived = true;
  // A telegram proves the partner lives: ping starts counting anew, and bPingAnswered goes false.
  m.bPingAnswered = false;
  m.nPingCounter = STATE_PING_CYCLES;
}

void StateEndWindow(tstStateMachine& m) {
  // Alarm 32 is raised by StateDecide, so it stays set through one cycle, until the end of the
  // next window.
  ClearAlarm(stAlarm, ALARM_RED_NEW_MASTER);
  m.eState = STATE_DECIDE;
}

tstRoleInput StateRoleInput(const tstStateMachine& m, uint32_t now) {
  tstRoleInput in;
  in.byMode = m.stConfig.byMode;
  in.byStratumLimit = m.stConfig.byStratumLimit;
  in.bOperatorMaster = TestConfigChanged(CFG_CHANGED_MANUAL_MASTER);
  in.bySINECState = bySINECState.load(std::memory_order_relaxed);
  in.bTeleReceived = m.bTeleReceived;
  in.lPartnerState = m.stPartner.lORBState;
  in.lPartnerMasterSince = m.stPartner.lMasterSince;
  in.byStratumLink = byStratumLink.load(std::memory_order_relaxed);
  in.byStratumORB = byStratumORB.load(std::memory_order_relaxed);
  in.byStratumSource = byStratumSource.load(std::memory_order_relaxed);
  in.bPingAnswered = m.bPingAnswered;
  in.bSerialLost = IsAlarmSet(stAlarm, ALARM_RED_SERIAL_LOST);
  in.bLanLost = IsAlarmSet(stAlarm, ALARM_RED_LAN_LOST);
  in.bTimeSet = TestORBState(ORB_STATE_TIME_SET);
  // False without a telegram this cycle, when stPartner may be old, and then the own MAC is not
  // read.
  in.bMacGreater = m.bTeleReceived && CheckMacGreater(m.stPartner.abyMac) == 1;
  in.lNow = now;
  return in;
}

void StateDecide(tstStateMachine& m, uint32_t now) {
  // The election starts from the role bits as they stand in lORBState, not from the previous
  // election's role.
  m.stRole.eRole = RoleOfBits(lORBState.load(std::memory_order_relaxed));
  const eRedRole before = m.stRole.eRole;
  const tstRoleOutcome out = DecideRole(StateRoleInput(m, now), m.stRole);
  if (out.bTookOperator) ClearConfigChanged(CFG_CHANGED_MANUAL_MASTER);
  if (out.szLog != nullptr) PrintLogMsg(LOG_TYPE_INFO, out.szLog);
  // ROLE_KEEP leaves the shared value as it is.
  if (out.nMasterOk != ROLE_KEEP) bMasterOk.store(out.nMasterOk == 1, std::memory_order_relaxed);
  if (out.nStratumORB != ROLE_KEEP) byStratumORB.store(static_cast<uint8_t>(out.nStratumORB), std::memory_order_relaxed);
  // The bits are written only when the role changed or a rule fired, which is shown by szLog.
  if (m.stRole.eRole != before || out.szLog != nullptr) SetRoleBits(m.stRole.eRole);
  if (out.bRaiseAlarm32) SetAlarm(stAlarm, ALARM_RED_NEW_MASTER);
  m.eState = STATE_PAUSE;
}

void StateCloseLinks(tstStateMachine& m) {
  // Both handles become -1, so a second call closes nothing, and SendStep sees the missing socket.
  if (m.nSerialFd >= 0) plat::Close(m.nSerialFd);
  if (m.nSocket >= 0) close(m.nSocket);
  m.nSerialFd = -1;
  m.nSocket = -1;
}

void StateStep(tstStateMachine& m) {
  switch (m.eState) {
    case STATE_WAIT_CONFIG:
      WaitForConfig(m);
      break;
    case STATE_OPEN:
      OpenStep(m);
      break;
    case STATE_SEND:
      SendStep(m);
      break;
    case STATE_RECEIVE:
      ReceiveStep(m);
      break;
    case STATE_SERIAL_FRAME:
      if (!StateSerialFrame(m)) plat::SleepMs(kFrameRetryMs);
      break;
    case STATE_LAN_TELE:
      StateLanTele(m);
      break;
    case STATE_PARTNER_TELE:
      StatePartnerTele(m);
      break;
    case STATE_DECIDE:
      // Whole seconds, truncated to 32 bits, form lNow and so lMasterSince.
      StateDecide(m, static_cast<uint32_t>(DeviceNow().tv_sec));
      break;
    case STATE_PAUSE:
      plat::SleepMs(kPauseMs);
      m.eState = STATE_SEND;
      break;
    case STATE_ENDED:
      break;
  }
}
