// The 512-byte ferroelectric memory on the I2C bus: slave 0x52 holds the
// addresses 0-255, 0x53 the addresses 256-511; a write message carries the low
// 8 bits of the address and then the data, a read continues at the address
// last set. Writes need the write protection line (gpio71) low. The content
// is the record "fram.bin" of the board's state and survives restarts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "sim/board/board.h"
#include "sim/board/i2c_bus.h"

namespace sim {

constexpr uint16_t kFramLowAddress = 0x52;
constexpr uint16_t kFramHighAddress = 0x53;
constexpr size_t kFramSize = 512;
constexpr const char* kFramFile = "fram.bin";

// The whole memory (kFramSize bytes).
std::vector<uint8_t> ReadFram(const Board& board);
// Writes from the board side (production), regardless of the protection
// line. 0, or -1 when the range leaves the memory.
int WriteFram(const Board& board, size_t address, const uint8_t* data, size_t n);

// A failed chip takes no writes, over the bus or from the board side, until
// the fault is taken away again. 0 or -1.
int SetFramFault(const Board& board, bool failed);

// The chip as seen at one of its two slave addresses; base 0 or 256.
std::unique_ptr<I2cSlave> MakeFramSlave(const Board& board, uint16_t base);

}  // namespace sim
