// The cycle of P_State on a simulated device: a partner played by the test
// on the other end of a pseudo-terminal and on a UDP socket of the loopback.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "daemon/core/alarms.h"
#include "daemon/core/daemon_state.h"
#include "daemon/core/sinec_state.h"
#include "daemon/services/state_machine.h"
#include "daemon/time/time_shared.h"
#include "sim/testing/sim_root.h"

namespace {

using Bytes = std::vector<uint8_t>;

void ResetShared() {
  lORBState.store(ORB_STATE_CONFIGURED | ORB_STATE_TIME_SET);
  lConfigChanged.store(0);
  ClearAllAlarms(stAlarm);
  byStratumLink.store(0);
  bySourceLink.store(0);
  byStratumORB.store(1);
  byStratumSource.store(16);
  bMasterOk.store(false);
  bySINECState.store(0);
}

uint32_t Address(const char* text) {
  in_addr a{};
  inet_pton(AF_INET, text, &a);
  return a.s_addr;
}

class StateMachineTest : public sim::SimRootTest {
 protected:
  void SetUp() override {
    sim::SimRootTest::SetUp();
    ResetShared();
    ASSERT_EQ(openpty(&partnerSerial_, &ownSerial_, nullptr, nullptr, nullptr), 0);
    for (int fd : {partnerSerial_, ownSerial_}) {
      termios tio{};
      tcgetattr(fd, &tio);
      cfmakeraw(&tio);
      tcsetattr(fd, TCSANOW, &tio);
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    partnerLan_ = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(partnerLan_, 0);
  }
  void TearDown() override {
    StateCloseLinks(m_);
    close(partnerSerial_);
    close(partnerLan_);
    ResetShared();
    sim::SimRootTest::TearDown();
  }

  // The machine as state 1 leaves it, on the test's links.
  void Start(uint8_t mode, const char* partner = "127.0.0.1") {
    m_.stConfig.byMode = mode;
    m_.stConfig.byStratumLimit = 16;
    std::snprintf(m_.stConfig.szIPAddrORB2, sizeof m_.stConfig.szIPAddrORB2, "%s", partner);
    m_.stConfig.lPort = 0;
    StateResetCounters(m_);
    m_.nSerialFd = ownSerial_;
    ownSerial_ = -1;
    m_.nSocket = InitOpenSocket(0);
    ASSERT_GE(m_.nSocket, 0);
    sockaddr_in bound{};
    socklen_t len = sizeof bound;
    getsockname(m_.nSocket, reinterpret_cast<sockaddr*>(&bound), &len);
    ownPort_ = ntohs(bound.sin_port);
    m_.eState = STATE_SEND;
  }

  Bytes PartnerPayload() const {
    uint8_t payload[STATUS_TELE_LEN];
    BuildStatusTele(payload, partner_);
    return Bytes(payload, payload + STATUS_TELE_LEN);
  }
  void PartnerSendsSerial() { SendSerialTele(partnerSerial_, PartnerPayload().data()); }
  void PartnerSendsLan() { SendLANTele(partnerLan_, PartnerPayload().data(), htonl(INADDR_LOOPBACK), ownPort_); }
  // What the machine sent on the serial line since the last call.
  size_t SerialBytesSent() {
    uint8_t buffer[512];
    size_t total = 0;
    ssize_t got;
    while ((got = read(partnerSerial_, buffer, sizeof buffer)) > 0) total += static_cast<size_t>(got);
    return total;
  }

  // One cycle: the send, the receive window (until a few passes found
  // nothing), the decision.
  void Cycle(bool serial, bool lan, uint32_t now) {
    StateSend(m_);
    if (serial) PartnerSendsSerial();
    if (lan) PartnerSendsLan();
    usleep(5000);
    int idle = 0;
    for (int step = 0; step < 100 && idle < 3; ++step) {
      if (m_.eState == STATE_RECEIVE) {
        if (!StateReceivePass(m_)) ++idle, usleep(2000);
      } else {
        StateStep(m_);
      }
    }
    ASSERT_EQ(m_.eState, STATE_RECEIVE);
    StateEndWindow(m_);
    StateDecide(m_, now);
    ASSERT_EQ(m_.eState, STATE_PAUSE);
  }

  std::string Log() const { return ReadFile("/var/log/orb.log"); }

  tstStateMachine m_;
  tstStatusFields partner_;
  int partnerSerial_ = -1;
  int ownSerial_ = -1;
  int partnerLan_ = -1;
  uint16_t ownPort_ = 0;
};

TEST(StateTiming, SendInstantAndWindowEnd) {
  struct Case {
    time_t sec;
    long us;
    bool send;
    bool over;
  } const cases[] = {
      {1000000001, 300000, true, false}, {1000000001, 399999, true, false}, {1000000001, 299999, false, false},
      {1000000001, 400000, false, false}, {1000000011, 350000, true, false}, {1000000002, 350000, false, false},
      {1000000000, 350000, false, false}, {1000000002, 0, false, true},       {1000000002, 199999, false, true},
      {1000000002, 200000, false, false},
  };
  for (const Case& c : cases) {
    const timespec t{c.sec, c.us * 1000};
    EXPECT_EQ(StateSendDue(t), c.send) << c.sec << "." << c.us;
    EXPECT_EQ(StateWindowOver(t), c.over) << c.sec << "." << c.us;
  }
}

// Mode 0: master at once, no link opened, nothing sent; a change of the
// settings clears the role and starts over.
TEST_F(StateMachineTest, ModeZeroIsMasterAtOnce) {
  m_.stConfig.byMode = RED_MODE_OFF;
  m_.eState = STATE_OPEN;
  StateStep(m_);
  EXPECT_TRUE(TestORBState(ORB_STATE_RED_MASTER));
  EXPECT_EQ(m_.eState, STATE_OPEN);
  StateStep(m_);
  EXPECT_EQ(m_.nSerialFd, -1);
  EXPECT_EQ(m_.nSocket, -1);
  RaiseConfigChanged(CFG_CHANGED_REDUNDANCY);
  StateStep(m_);
  EXPECT_FALSE(TestORBState(ORB_STATE_RED_MASTER));
  EXPECT_EQ(m_.eState, STATE_WAIT_CONFIG);
  EXPECT_NE(Log().find("P_State: Clear MASTER 1"), std::string::npos);
}

// The partner sends over both links every cycle but the serial line is
// silent: mode 2 never takes the LAN telegram and raises alarm 30 in the
// second cycle; mode 1 takes the LAN telegram and has 12 cycles.
TEST_F(StateMachineTest, SerialSilenceByMode) {
  struct Case {
    uint8_t mode;
    bool received;
    bool alarmAfterTwo;
  } const cases[] = {{RED_MODE_SERIAL_ONLY, false, true}, {RED_MODE_SERIAL_LAN, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    ResetShared();
    m_ = tstStateMachine{};
    if (ownSerial_ < 0) {
      close(partnerSerial_);
      ASSERT_EQ(openpty(&partnerSerial_, &ownSerial_, nullptr, nullptr, nullptr), 0);
      fcntl(ownSerial_, F_SETFL, fcntl(ownSerial_, F_GETFL) | O_NONBLOCK);
      fcntl(partnerSerial_, F_SETFL, fcntl(partnerSerial_, F_GETFL) | O_NONBLOCK);
    }
    Start(c.mode);
    partner_.byStratum = 7;
    Cycle(false, true, 100);
    EXPECT_FALSE(IsAlarmSet(stAlarm, ALARM_RED_SERIAL_LOST));
    EXPECT_EQ(m_.bTeleReceived, c.received);
    EXPECT_EQ(byStratumLink.load(), c.received ? 7 : 0);
    Cycle(false, true, 110);
    EXPECT_EQ(IsAlarmSet(stAlarm, ALARM_RED_SERIAL_LOST), c.alarmAfterTwo);
    EXPECT_FALSE(IsAlarmSet(stAlarm, ALARM_RED_LAN_LOST));
    StateCloseLinks(m_);
  }
}

// A serial telegram makes the link active; while it is, LAN telegrams are
// not used. The partner's telegram gives its stratum, source and address.
TEST_F(StateMachineTest, SerialTelegramTakesPrecedence) {
  Start(RED_MODE_SERIAL_LAN, "");
  SetAlarm(stAlarm, ALARM_RED_SERIAL_LOST);
  partner_.lORBState = ORB_STATE_RED_MASTER;
  partner_.byStratum = 2;
  partner_.bySource = 2;
  partner_.lAddress = Address("127.0.0.1");
  Cycle(true, false, 100);
  EXPECT_TRUE(TestORBState(ORB_STATE_RED_SERIAL_LINK));
  EXPECT_FALSE(IsAlarmSet(stAlarm, ALARM_RED_SERIAL_LOST));
  EXPECT_EQ(byStratumLink.load(), 2);
  EXPECT_EQ(bySourceLink.load(), 2);
  EXPECT_EQ(m_.lPartnerAddress, Address("127.0.0.1"));
  EXPECT_EQ(SerialBytesSent(), STATUS_TELE_LEN + SERIAL_FRAME_EXTRA);
  // The partner is master: this undecided device becomes slave.
  EXPECT_TRUE(TestORBState(ORB_STATE_RED_SLAVE));
  EXPECT_TRUE(bMasterOk.load());
  EXPECT_NE(Log().find("P_State: Set SLAVE 3"), std::string::npos);
  // A LAN telegram alone while the serial link is active is not used.
  partner_.byStratum = 9;
  Cycle(false, true, 110);
  EXPECT_FALSE(m_.bTeleReceived);
  EXPECT_EQ(byStratumLink.load(), 2);
}

// A telegram that names the partner's address as 0 keeps the address known
// (a datagram to 0.0.0.0 would come back to this device itself).
TEST_F(StateMachineTest, PartnerAddressZeroIgnored) {
  Start(RED_MODE_SERIAL_LAN, "127.0.0.1");
  partner_.lAddress = 0;
  Cycle(true, false, 100);
  ASSERT_TRUE(m_.bTeleReceived);
  EXPECT_EQ(m_.lPartnerAddress, Address("127.0.0.1"));
  partner_.lAddress = Address("127.0.0.2");
  Cycle(true, false, 110);
  EXPECT_EQ(m_.lPartnerAddress, Address("127.0.0.2"));
}

// The configured address is taken in the first cycle and used from the
// second; alarm 32 of a take-over lasts until the end of the next window.
TEST_F(StateMachineTest, FirstDatagramAndAlarm32) {
  Start(RED_MODE_SERIAL_LAN, "127.0.0.1");
  const int listener = InitOpenSocket(0);
  ASSERT_GE(listener, 0);
  sockaddr_in bound{};
  socklen_t len = sizeof bound;
  getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &len);
  m_.stConfig.lPort = ntohs(bound.sin_port);
  uint8_t buffer[TELE_BUFFER_LEN];
  size_t length = 0;
  StateSend(m_);
  usleep(5000);
  EXPECT_EQ(ReadLANTele(listener, buffer, &length), -1);  // nothing in the first cycle
  EXPECT_EQ(m_.lPartnerAddress, Address("127.0.0.1"));
  RaiseConfigChanged(CFG_CHANGED_MANUAL_MASTER);
  StateEndWindow(m_);
  StateDecide(m_, 100);
  EXPECT_TRUE(TestORBState(ORB_STATE_RED_MASTER));
  EXPECT_FALSE(TestConfigChanged(CFG_CHANGED_MANUAL_MASTER));
  EXPECT_TRUE(IsAlarmSet(stAlarm, ALARM_RED_NEW_MASTER));
  EXPECT_EQ(m_.stRole.lMasterSince, 100u);
  StateSend(m_);
  usleep(5000);
  ASSERT_EQ(ReadLANTele(listener, buffer, &length), 0);
  uint16_t type = 0;
  tstStatusFields sent;
  ASSERT_EQ(ParseStatusTele(buffer, length, &type, &sent), 1);
  EXPECT_EQ(sent.lMasterSince, 100u);
  EXPECT_NE(sent.lORBState & ORB_STATE_RED_MASTER, 0u);
  EXPECT_TRUE(IsAlarmSet(stAlarm, ALARM_RED_NEW_MASTER));
  StateEndWindow(m_);
  EXPECT_FALSE(IsAlarmSet(stAlarm, ALARM_RED_NEW_MASTER));
  close(listener);
}

// A change of the settings at the send step drops role, link and alarms.
TEST_F(StateMachineTest, SettingsChangeResets) {
  Start(RED_MODE_SERIAL_LAN);
  SetORBState(ORB_STATE_RED_SLAVE | ORB_STATE_RED_SERIAL_LINK);
  for (int a : {ALARM_RED_SERIAL_LOST, ALARM_RED_LAN_LOST, ALARM_RED_NEW_MASTER, 29}) SetAlarm(stAlarm, a);
  RaiseConfigChanged(CFG_CHANGED_REDUNDANCY);
  StateStep(m_);
  EXPECT_EQ(m_.eState, STATE_WAIT_CONFIG);
  EXPECT_FALSE(TestORBState(ORB_STATE_RED_MASTER | ORB_STATE_RED_SLAVE | ORB_STATE_RED_SERIAL_LINK));
  EXPECT_TRUE(TestORBState(ORB_STATE_CONFIGURED));
  for (int a : {ALARM_RED_SERIAL_LOST, ALARM_RED_LAN_LOST, ALARM_RED_NEW_MASTER}) EXPECT_FALSE(IsAlarmSet(stAlarm, a));
  EXPECT_TRUE(IsAlarmSet(stAlarm, 29));
  EXPECT_EQ(m_.nSerialFd, -1);
  EXPECT_EQ(m_.nSocket, -1);
}

// Both links silent in mode 1: after 12 cycles alarm 30, then alarm 31; a
// slave then takes over ("MASTER 8").
TEST_F(StateMachineTest, BothLinksLostSlaveTakesOver) {
  Start(RED_MODE_SERIAL_LAN);
  SetORBState(ORB_STATE_RED_SLAVE);
  m_.bPingAnswered = false;
  for (int cycle = 0; cycle < 12; ++cycle) Cycle(false, false, 100 + 10 * cycle);
  EXPECT_TRUE(IsAlarmSet(stAlarm, ALARM_RED_SERIAL_LOST));
  EXPECT_TRUE(IsAlarmSet(stAlarm, ALARM_RED_LAN_LOST));
  EXPECT_TRUE(TestORBState(ORB_STATE_RED_MASTER));
  EXPECT_FALSE(TestORBState(ORB_STATE_RED_SLAVE));
  EXPECT_NE(Log().find("P_State: Set MASTER 8"), std::string::npos);
}

// The serial line falls silent while the LAN is lost already: alarm 30
// within five cycles, and the slave takes over.
TEST_F(StateMachineTest, SerialLostAfterLanLoss) {
  Start(RED_MODE_SERIAL_LAN);
  SetORBState(ORB_STATE_RED_SLAVE);
  partner_.lORBState = ORB_STATE_RED_MASTER;
  partner_.byStratum = 1;
  partner_.lAddress = Address("127.0.0.1");
  m_.nLanTimeout = 1;  // the LAN has been silent for 11 cycles
  Cycle(true, false, 100);
  Cycle(true, false, 110);
  ASSERT_TRUE(IsAlarmSet(stAlarm, ALARM_RED_LAN_LOST));
  ASSERT_FALSE(IsAlarmSet(stAlarm, ALARM_RED_SERIAL_LOST));
  ASSERT_TRUE(TestORBState(ORB_STATE_RED_SLAVE));
  int cycles = 0;
  while (!IsAlarmSet(stAlarm, ALARM_RED_SERIAL_LOST) && cycles < 20) Cycle(false, false, 120 + 10 * cycles++);
  EXPECT_LE(cycles, STATE_SERIAL_TIMEOUT_NO_LAN);
  EXPECT_TRUE(TestORBState(ORB_STATE_RED_MASTER));
  EXPECT_NE(Log().find("P_State: Set MASTER 8"), std::string::npos);
}

}  // namespace
