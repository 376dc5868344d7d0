// The front display: a two-line, 16-character controller on the I2C bus
// (slave 0x3B). A transfer starts with a control byte, 0x00 for commands or
// 0x40 for character data; character codes are ASCII plus 0x80 (blank 0xA0).
#pragma once

#include <cstdint>

constexpr uint8_t kDisplaySlave = 0x3B;
constexpr unsigned kDisplayColumns = 16;
constexpr unsigned kDisplayLineBytes = 1 + kDisplayColumns;  // data control byte + characters
constexpr uint8_t kDisplayBlank = 0xA0;

// Selects the display and writes `len` bytes (the first argument is not
// used). 0 or -1.
int DisplayWrite(uint16_t unused, uint16_t len, const uint8_t* data);
// Sets the controller up (function set, display on, entry mode, contrast).
int InitDisplay();
// Cursor to the start of line 1 / 2, then the 16 characters of `text`.
int WriteDisplayTopLine(const char* text);
int WriteDisplayLowerLine(const char* text);

// The 17 bytes that show `text` on one line: 0x40, then at most 16 bytes of
// `text` plus 0x80 (modulo 256), padded with 0xA0.
void EncodeDisplayLine(const char* text, uint8_t* out);
