/*
 * Keeps the FRAM content in a board state record and reaches it two ways: FramSlave objects answer
 * I2C messages, each at its own base offset, and ReadFram and WriteFram work on the whole image
 * from the board side. A separate fault record, set by SetFramFault, makes both write paths
 * refuse, while reads still work. Each slave keeps its own address pointer: a write message sets
 * it, and later reads continue from it.
 */
#include "sim/board/fram.h"

#include <cstring>

#include "sim/board/gpio.h"
#include "sim/board/board_state.h"

namespace sim {

namespace {

struct FramImage {
  uint8_t bytes[kFramSize] = {};
};

constexpr const char* kFramFault = "fram_fault";
struct FramFault {
  uint32_t failed = 0;
};

bool Failed(const Board& board) { return ReadState<FramFault>(board, kFramFault).failed != 0; }

class FramSlave : public I2cSlave {
 public:
  FramSlave(const Board& board, uint16_t base) : board_(board), base_(base) {}

  bool Write(const uint8_t* data, size_t n) override {
    if (n == 0) return true;  // address probe
    // The first byte is an offset within this slave's half, so with base 256 a byte of 0x10 points
    // at 272. The modulo wraps a pointer past 511 back to 0, both here and while bytes are
    // transferred.
    address_ = (base_ + data[0]) % kFramSize;
    if (n == 1) return true;  // sets the address for a following read
    // Protection is checked only once data follows, so a one-byte pointer set still succeeds while
    // the line is high.
    if (GetGpio(board_, kGpioFramWriteProtect) != 0) return false;  // protected
    if (Failed(board_)) return false;
    LockedState<FramImage> image(board_, kFramFile);
    if (!image.ok()) return false;
    for (size_t i = 1; i < n; ++i) {
      image->bytes[address_] = data[i];
      address_ = (address_ + 1) % kFramSize;
    }
    return true;
  }

  bool Read(uint8_t* data, size_t n) override {
    LockedState<FramImage> image(board_, kFramFile, StateRecord::Mode::kRead);
    if (!image.ok()) return false;
    for (size_t i = 0; i < n; ++i) {
      data[i] = image->bytes[address_];
      address_ = (address_ + 1) % kFramSize;
    }
    return true;
  }

 private:
  Board board_;
  uint16_t base_;
  size_t address_ = 0;
};

}  // namespace

std::vector<uint8_t> ReadFram(const Board& board) {
  FramImage image = ReadState<FramImage>(board, kFramFile);
  return std::vector<uint8_t>(image.bytes, image.bytes + kFramSize);
}

int WriteFram(const Board& board, size_t address, const uint8_t* data, size_t n) {
  // The second test is written as n > kFramSize - address so that address + n cannot overflow:
  // address 500 passes with n 12 and fails with n 13.
  if (address > kFramSize || n > kFramSize - address || Failed(board)) return -1;
  LockedState<FramImage> image(board, kFramFile);
  if (!image.ok()) return -1;
  std::memcpy(image->bytes + address, data, n);
  return 0;
}

int SetFramFault(const Board& board, bool failed) {
  LockedState<FramFault> fault(board, kFramFault);
  if (!fault.ok()) return -1;
  fault->failed = failed ? 1 : 0;
  return 0;
}

std::unique_ptr<I2cSlave> MakeFramSlave(const Board& board, uint16_t base) {
  return std::make_unique<FramSlave>(board, base);
}

}  // namespace sim
