// The serial time lines P_SerialLine (line 1 on "/dev/ttyAPP3", line 2 on
// "/dev/ttyAPP1"): each sends time telegrams built by its CTelegram at the
// instants of its definition file, in the local time of its time-zone entry,
// and listens for command texts that switch the send mode. Each call of
// SerialLineStep does one step of the line's machine, its wait included; the
// thread resets its watch-dog counter between steps.
//
// Reception: the buffer holds SERIAL_RECV_MAX bytes. A reception longer than
// that keeps its first SERIAL_RECV_MAX bytes; the rest is still read off the
// port until the line falls silent, and dropped, so the next reception
// starts clean.
#pragma once

#include <sys/time.h>

#include <cstddef>
#include <cstdint>

#include "daemon/config/config_records.h"
#include "daemon/outputs/telegram.h"

constexpr size_t SERIAL_RECV_MAX = TELE_MAX_LEN;

constexpr int ALARM_SERIAL1_FILE = 38;    // line 1: the definition file does not load
constexpr int ALARM_SERIAL1_OFFSET = 39;  // line 1: the time-zone entry yields no offset
constexpr int ALARM_SERIAL2_FILE = 40;
constexpr int ALARM_SERIAL2_OFFSET = 41;

// Port mode pins of the lines (transmit / receive driver).
constexpr uint8_t kGpioSerial1Tx = 111;
constexpr uint8_t kGpioSerial1Rx = 110;
constexpr uint8_t kGpioSerial2Tx = 103;
constexpr uint8_t kGpioSerial2Rx = 102;

enum eSerialStep {
  SER_START = 1,  // wait for the configuration, read it, open the port
  SER_IDLE,       // wait for the time and an active line; set the line up
  SER_LOAD,       // load the definition file
  SER_WAIT,       // the offset of the time-zone entry
  SER_POLL,       // data arrived? a telegram due?
  SER_RECEIVE,    // collect a reception until the line is silent
  SER_SENT,       // wait for the send window to close
  SER_EVALUATE,   // command text or telegram received
};

struct tstSerialLine {
  explicit tstSerialLine(uint8_t line) : byLine(line) {}
  uint8_t byLine;  // 1 or 2
  eSerialStep eState = SER_START;
  tstSerialLineConfig stConfig{};
  CTelegram tele;
  uint8_t abyRecv[SERIAL_RECV_MAX] = {};
  size_t nRecv = 0;       // bytes kept in abyRecv
  timeval tvRecv{};       // reception time of the first byte
  timeval tvNow{};        // the time last recorded
  int nFd = -1;           // the open port
  int32_t lOffset = 0;    // local time less UTC, seconds
  int nLoad = -1;         // ParseTeleFile's result (-1 while none loaded)
  int nSilence = 0;       // empty reads left before a reception ends
};

// The port of a line: "/dev/ttyAPP3" for 1, "/dev/ttyAPP1" for 2.
const char* SerialLinePort(uint8_t line);

// Sets a line's port mode pins for the communication mode: transmit
// (receive 0) or receive (receive 1). 0, or -1 when a pin cannot be set or
// the line is not 1 or 2.
int SetPortMode(uint8_t com_mode, int receive, uint8_t line);

// Whether the telegram is due: asks CalcNextSendTime with now + offset + 1 s.
int SerSendTime(const timeval& now, int32_t offset, CTelegram& tele);

// The telegram's time for `now` and the correction in ms: now less the
// correction, rounded to the whole second (above 500000 us rounds up).
timeval SerialTelegramTime(const timeval& now, int32_t correction_ms);

// One step of the line's machine: false when the thread must end (its port
// cannot be opened).
bool SerialLineStep(tstSerialLine& l);
