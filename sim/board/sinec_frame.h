// The SINEC H1 time-of-day frame of this simulation. The real driver's
// telegram is its own business; the simulated driver sends and receives this
// layout, which only the simulated devices (and `orbsim sinec`) read.
//
// Ethernet II frame of 60 bytes (the minimum, without the FCS):
//   0-5    destination 03:4B:52:54:49:4D, a locally administered multicast address
//   6-11   source: the MAC address of the sending port
//   12-13  EtherType 0x88B5 (IEEE 802 local experimental)
//   14..   payload, 32 bytes, multi-byte fields big-endian:
//     0-1    "SH"
//     2      version 1
//     3      type 1: time of day
//     4-7    sequence number of the sender, +1 per frame and port
//     8-11   UTC, seconds since 1970
//     12-13  milliseconds of the UTC second
//     14-15  send interval, seconds
//     16-19  offset of local time from UTC, seconds (signed)
//     20-23  state word
//     24-25  local year, 26 month 1-12, 27 day 1-31, 28 hour, 29 minute,
//     30     second, 31 weekday 0 (Sunday) .. 6, all binary
//   46..59 zero padding
//
// What a read of "/dev/sinec" returns for a received frame: the 6-byte
// source address followed by the 32-byte payload (38 bytes).
#pragma once

#include <cstddef>
#include <cstdint>

namespace sim {

constexpr size_t kSinecFrameSize = 60;
constexpr size_t kSinecHeaderSize = 14;
constexpr size_t kSinecPayloadSize = 32;
constexpr size_t kSinecDeliveredSize = 6 + kSinecPayloadSize;
constexpr uint16_t kSinecEtherType = 0x88B5;
constexpr uint8_t kSinecGroupAddress[6] = {0x03, 0x4B, 0x52, 0x54, 0x49, 0x4D};

struct SinecTime {
  uint32_t sequence = 0;
  int64_t utc_ns = 0;        // device UTC of the frame
  uint16_t interval = 0;
  int32_t offset = 0;
  int32_t state_word = 0;
};

// The frame of `time` sent from the port with address `source`.
void BuildSinecFrame(const uint8_t (&source)[6], const SinecTime& time, uint8_t (&frame)[kSinecFrameSize]);

// True when the bytes are a frame of this layout (group address, EtherType,
// "SH", version and type); the fields in *time (UTC to the millisecond).
bool ParseSinecFrame(const uint8_t* frame, size_t n, SinecTime* time);

}  // namespace sim
