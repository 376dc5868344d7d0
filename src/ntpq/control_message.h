// The header of an NTP control message (mode 6) and the limits of a
// response as the standard query program keeps them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ntpq {

constexpr size_t kHeaderLen = 12;
// Largest datagram read: 480 data octets of a fragment and an
// authenticator of up to 24 octets after the header.
constexpr size_t kMaxDatagram = kHeaderLen + 480 + 24;
// A response is at most 32 fragments of 480 octets.
constexpr size_t kMaxFragments = 32;
constexpr size_t kMaxResponseData = kMaxFragments * 480;

constexpr uint8_t kModeControl = 6;
constexpr uint8_t kRequestVersion = 2;
constexpr uint8_t kOldestVersion = 1;
constexpr uint8_t kNewestVersion = 4;

constexpr uint8_t kOpReadStatus = 1;
constexpr uint8_t kOpReadVariables = 2;

// Results of a query: 0 or one of these. A server's error code c (0..255)
// comes back as kErrServer - c.
enum : int {
  kErrSystem = -1,      // socket failure, nothing to retry
  kErrTimeout = -2,     // nothing received in time
  kErrIncomplete = -3,  // fragments missing when the time ran out
  kErrTooMuch = -4,     // more than a response may hold
  kErrBadResponse = -5, // a complete response of the wrong form
  kErrServer = -0x100,
};

struct ControlHeader {
  uint8_t version = 0;
  uint8_t mode = 0;
  bool response = false;
  bool error = false;
  bool more = false;
  uint8_t opcode = 0;
  uint16_t sequence = 0;
  uint16_t status = 0;
  uint16_t assoc = 0;
  uint16_t offset = 0;
  uint16_t count = 0;
};

// Writes a request without data and without authenticator (kHeaderLen
// octets).
void EncodeRequest(uint8_t opcode, uint16_t sequence, uint16_t assoc, uint8_t out[kHeaderLen]);
// Reads the header of a datagram; false when it is shorter than a header.
bool DecodeHeader(const uint8_t* datagram, size_t size, ControlHeader* header);

}  // namespace ntpq
