// "/dev/sinec", the simulated SINEC H1 driver.
#include "sim/board/sinec_driver.h"

#include <cerrno>
#include <cstring>

#include "sim/board/board_state.h"
#include "sim/board/sinec_ports.h"

namespace sim {
namespace {

// Sets errno and returns -1, the failure convention of the device calls.
int Fail(int error) {
  errno = error;
  return -1;
}

class SinecDevice : public Device {
 public:
  explicit SinecDevice(const Board& board) : board_(board) {}
  // Requests 3, 4 and 5 only store their value. Request 1 stores the mask and then calls Enable
  // once the block has released the state lock. Unknown requests fail with ENOTTY. The argument is
  // cut to 32 bits.
  int Ioctl(unsigned long request, uintptr_t arg) override {
    const int32_t value = static_cast<int32_t>(arg);
    {
      LockedState<SinecState> state(board_, SinecState::kFile);
      switch (request) {
        case 1:
          state->send_mask = value;
          break;
        case 3:
          state->offset = value;
          return 0;
        case 4:
          state->state_word = value;
          return 0;
        case 5:
          state->interval = value;
          return 0;
        default:
          return Fail(ENOTTY);
      }
    }
    Enable(value);
    return 0;
  }
  ssize_t Read(void* buf, size_t n) override {
    LockedState<SinecState> state(board_, SinecState::kFile);
    // A telegram is read whole or cut to n bytes, and either way it is consumed: with 38 bytes
    // pending, a read of n = 16 returns 16 bytes and the next read fails with EAGAIN.
    if (state->received_length == 0) return Fail(EAGAIN);
    const size_t length = state->received_length < n ? state->received_length : n;
    std::memcpy(buf, state->received, length);
    state->received_length = 0;
    return static_cast<ssize_t>(length);
  }

 private:
  // Starts or stops the frames on the wire for the mask just set (without
  // the record's lock: the threads stopped may be waiting for it).
  void Enable(int32_t mask) {
    // Stays false for a zero mask and when the device is off the network, so the status records
    // state only.
    bool on_network = false;
    if (mask == 0) {
      if (ports_) ports_->Stop();
    } else if (SinecOnNetwork(board_)) {
      // The ports object is made on the first non-zero mask and kept afterwards; Apply stops the
      // previous threads itself.
      if (!ports_) ports_ = std::make_unique<SinecPorts>(board_);
      on_network = ports_->Apply(mask);
    }
    LockedState<SinecState> state(board_, SinecState::kFile);
    state->on_network = on_network ? 1 : 0;
  }

  Board board_;
  std::unique_ptr<SinecPorts> ports_;
};

}  // namespace

int PutSinecTelegram(const Board& board, const uint8_t* telegram, size_t n) {
  // Only 1 to 44 bytes are accepted; the telegram replaces any unread one.
  if (n == 0 || n > kSinecTelegramMax) return -1;
  LockedState<SinecState> state(board, SinecState::kFile);
  // Fails when the state record cannot be locked.
  if (!state.ok()) return -1;
  std::memcpy(state->received, telegram, n);
  state->received_length = static_cast<uint32_t>(n);
  return 0;
}

std::unique_ptr<Device> OpenSinec(const Board& board, int* error) {
  *error = 0;
  return std::make_unique<SinecDevice>(board);
}

}  // namespace sim
