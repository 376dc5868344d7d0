// The clock-line driver's two devices: control messages (line, command,
// parameter) to KRL_CONTROL_DEVICE, KRL telegrams to and the line status
// from KRL_SIGNAL_DEVICE. Both lines share them; every message carries its
// line number.
#pragma once

#include <cstdint>

#include "daemon/outputs/krl_tele.h"

// Control commands.
constexpr uint8_t LINE_CMD_OFF = 0;
constexpr uint8_t LINE_CMD_KRL_ON = 1;
constexpr uint8_t LINE_CMD_IMPULSE_0 = 2;  // impulse of polarity 0 at the next second (DCF: pulse start)
constexpr uint8_t LINE_CMD_IMPULSE_1 = 3;  // polarity 1 at the next second (DCF: pulse start)
constexpr uint8_t LINE_CMD_FAST_0 = 4;     // catch-up impulse of polarity 0 at once (DCF: pulse end)
constexpr uint8_t LINE_CMD_FAST_1 = 5;     // polarity 1 at once (DCF: pulse end)
constexpr uint8_t LINE_CMD_END = 6;        // end of an impulse or DCF pulse
constexpr uint8_t LINE_CMD_DCF = 7;        // DCF pulse start of the other variants

constexpr int LINE_STATUS_SIZE = 10;

// The status the driver returns.
struct tstLineStatus {
  uint8_t byBit = 0;     // bit cell being sent
  uint8_t byErrors = 0;  // bit 0 line 1, bit 1 line 2
  int64_t lSeconds = 0;  // driver's time stamp
  int64_t lMicros = 0;
};

// True when the status flags an error of the line.
bool LineError(const tstLineStatus& status, int line);

// Sends a control message; a message the driver does not accept (answer
// other than 0) is logged. 0 or -1.
int SendLineControl(uint8_t line, uint8_t command, uint8_t parameter);
// Writes the line number and the first 12 bytes of the telegram; a short
// write is logged. 0 or -1.
int WriteKRLTelegram(uint8_t line, const uint8_t telegram[KRL_TELE_SIZE]);
// Reads the 10-byte status; a read of another length is logged. 0 or -1.
int ReadLineStatus(tstLineStatus* status);
// Decodes a status record.
tstLineStatus DecodeLineStatus(const uint8_t record[LINE_STATUS_SIZE]);
