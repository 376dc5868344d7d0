// "/dev/sinec", the simulated SINEC H1 driver.
//
// It keeps what the program set (ioctl 1 port mask, 3 offset, 4 state word,
// 5 interval) in the board state. Enabled as master (mask bits 0 eth0, 1
// eth1) it sends a time-of-day frame (sinec_frame.h) on each port of the mask
// at every multiple of the interval of the device's UTC, carrying that UTC,
// the offset and the state word. Enabled in either role (as listening slave
// the mask is shifted left by 2) it receives the frames of other stations on
// its ports: a frame whose source address is not one of the device's own
// is handed to the next read (one pending at a time, the newest kept; 38
// bytes, the source address and the payload). A read with nothing pending
// fails with EAGAIN. A port whose cable is pulled (orbsim link) neither
// sends nor receives.
//
// Frames go over the wire only in the device's own network namespace
// (InDeviceNetwork) and with raw sockets allowed (CAP_NET_RAW); elsewhere the
// driver keeps the state only, says so once per process on stderr, and the
// board delivers telegrams with PutSinecTelegram.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "sim/board/board.h"
#include "sim/board/device.h"
#include "sim/board/sinec_frame.h"

namespace sim {

constexpr size_t kSinecTelegramMax = 44;  // what one read returns at most

struct SinecState {
  static constexpr const char* kFile = "sinec.state";
  int32_t send_mask = 0;   // request 1
  int32_t offset = 0;      // request 3
  int32_t state_word = 0;  // request 4
  int32_t interval = 0;    // request 5
  uint32_t received_length = 0;  // a received telegram waits when not 0
  uint8_t received[kSinecTelegramMax] = {};
  // What the driver did on the network (orbsim sinec).
  uint32_t on_network = 0;  // 1: the last enable went to the wire, 0: state only
  uint32_t frames_sent = 0;
  uint32_t frames_received = 0;  // frames of other stations taken
  int32_t last_sent_port = -1;
  int32_t last_received_port = -1;
  uint8_t last_sent[kSinecFrameSize] = {};
  uint8_t last_received[kSinecFrameSize] = {};
};

// A telegram for the next read (1..44 bytes), as a frame received would be.
int PutSinecTelegram(const Board& board, const uint8_t* telegram, size_t n);

// The device; the caller has checked node and module.
std::unique_ptr<Device> OpenSinec(const Board& board, int* error);

}  // namespace sim
