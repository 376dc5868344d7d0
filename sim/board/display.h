// The two-line, 16-character display controller on the I2C bus (address
// 0x3B). Each message begins with a control byte: 0x00 announces commands,
// 0x40 character data (with bit 7 set only the next byte is of that kind and
// another control byte follows). Character codes are the ASCII codes plus 0x80
// (0xA0 is a blank). The visible text lives in the board state so that tools
// can read it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "sim/board/board.h"
#include "sim/board/i2c_bus.h"

namespace sim {

constexpr uint16_t kDisplayAddress = 0x3B;
constexpr size_t kDisplayColumns = 16;

struct DisplayInfo {
  bool initialised = false;  // a function set has been received
  bool display_on = false;
  std::array<std::string, 2> lines;  // the 16 visible characters of each line, as ASCII
};
DisplayInfo ReadDisplay(const Board& board);
inline std::array<std::string, 2> ReadDisplayLines(const Board& board) { return ReadDisplay(board).lines; }

// ASCII of a character code of the controller ('?' for codes outside the
// printable range).
char DecodeDisplayChar(uint8_t code);

std::unique_ptr<I2cSlave> MakeDisplaySlave(const Board& board);

}  // namespace sim
