// Front display access.
#include "daemon/hw/hw_display.h"

#include "daemon/hw/hw_i2c.h"
#include "src/orblog/orb_log.h"

namespace {

constexpr uint8_t kControlCommand = 0x00;
constexpr uint8_t kControlData = 0x40;
constexpr uint8_t kCursorLine1 = 0x80;
constexpr uint8_t kCursorLine2 = 0xC0;

// Two transfers: a command that moves the cursor, then the 17 encoded data bytes; the second is
// skipped when the first fails.
int WriteLine(uint8_t cursor, const char* text) {
  const uint8_t command[2] = {kControlCommand, cursor};
  if (DisplayWrite(0, sizeof command, command) != 0) return -1;
  uint8_t line[kDisplayLineBytes];
  EncodeDisplayLine(text, line);
  return DisplayWrite(0, sizeof line, line);
}

}  // namespace

void EncodeDisplayLine(const char* text, uint8_t* out) {
  out[0] = kControlData;
  unsigned i = 0;
  for (; i < kDisplayColumns && text[i] != '\0'; ++i) {
    // Shifts ASCII into the display's character set; e.g. 'A' (0x41) becomes 0xC1.
    out[1 + i] = static_cast<uint8_t>(static_cast<uint8_t>(text[i]) + 0x80);
  }
  // Short texts are padded with blanks so the whole line is overwritten; longer ones are cut at
  // 16.
  for (; i < kDisplayColumns; ++i) out[1 + i] = kDisplayBlank;
}

int DisplayWrite(uint16_t, uint16_t len, const uint8_t* data) {
  if (I2CHandle() < 0) {
    PrintLogMsg(LOG_TYPE_ERROR, "DisplayWrite: no I2CHandle");
    return -1;
  }
  // A short write is treated as a failure too.
  if (I2CSlaveWrite(kDisplaySlave, data, len) < static_cast<ssize_t>(len)) {
    PrintLogMsg(LOG_TYPE_ERROR, "DisplayWrite: write");
    return -1;
  }
  return 0;
}

int InitDisplay() {
  static const uint8_t kSetup[] = {kControlCommand, 0x34, 0x0C, 0x06, 0x35, 0x04,
                                   0x10,            0x42, 0xA8, 0x34, 0x80};
  return DisplayWrite(0, sizeof kSetup, kSetup);
}

int WriteDisplayTopLine(const char* text) { return WriteLine(kCursorLine1, text); }

int WriteDisplayLowerLine(const char* text) { return WriteLine(kCursorLine2, text); }
