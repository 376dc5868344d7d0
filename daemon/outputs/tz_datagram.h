// The datagrams of the time-zone server: the 48-byte entry datagram it
// multicasts and answers with, and the check of a request. Pure functions
// of their inputs; multi-byte numbers travel high byte first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "src/orb_util/season_types.h"

constexpr size_t TZ_DATAGRAM_LEN = 48;
// A request must reach the slot number in bytes 24-25.
constexpr size_t TZ_REQUEST_MIN_LEN = 26;
// Largest datagram the server receives at once.
constexpr size_t TZ_REQUEST_MAX_LEN = 1024;
constexpr int TZ_SLOT_COUNT = 15;  // slots 1..15

constexpr uint8_t TZ_KIND_ENTRY = 3;    // byte 11 of an entry datagram
constexpr uint8_t TZ_KIND_REQUEST = 4;  // byte 11 of a request

// Offsets of the fields of an entry datagram.
constexpr size_t TZ_POS_GROUP = 14;       // 4 bytes: group / requester IPv4 address
constexpr size_t TZ_POS_SERVER = 20;      // 4 bytes: the server's IPv4 address on eth0
constexpr size_t TZ_POS_TIME = 24;        // 4 bytes: seconds since 1993-01-01
constexpr size_t TZ_POS_VERSION = 30;     // 2 bytes
constexpr size_t TZ_POS_SLOT = 33;        // 1 byte
constexpr size_t TZ_POS_ENTRY = 34;       // 14 bytes of the season entry
constexpr size_t TZ_POS_REQ_SLOT = 24;    // 2 bytes: the slot a request asks for

// What an entry datagram carries besides the fixed bytes. The addresses are
// in network order as the socket calls hand them out (the bytes of the
// uint32_t are copied as they lie in memory).
struct tstTZDatagramFields {
  uint32_t lGroupAddr;   // multicast group, or the requester's IPv4 address
  uint32_t lServerAddr;  // the server's own IPv4 address on eth0
  uint32_t lTime;        // seconds since 1993-01-01 00:00:00 UTC
  uint16_t wVersion;
  uint8_t bySlot;
  tstSeasonEntry stEntry;
};

// Fills out[0..47].
void BuildTZEntryDatagram(const tstTZDatagramFields& fields, uint8_t* out);

// The slot (1..15) a request asks for, or -1 when the bytes are no valid
// request: fewer than 26 bytes, not "KARU", low four bits of byte 4 set,
// byte 5 not 2, byte 10 not 0, byte 11 not 4, or a slot outside 1..15.
// Reads at most `length` bytes of `data`.
int CheckTZRequest(const uint8_t* data, size_t length);

// Fills out[0..25] with a request for `slot` (the client's side).
void BuildTZRequest(uint16_t slot, uint8_t* out);

// An entry datagram as a client reads it.
struct tstTZEntryView {
  uint32_t lGroupAddr;  // network order
  uint32_t lServerAddr; // network order
  uint32_t lTime;
  uint16_t wVersion;
  uint8_t bySlot;
  uint8_t byType;
  uint8_t byStartMonth;
  int8_t cStartWeek;
  uint8_t byStartWeekday;
  uint16_t wStartTime;  // minutes (low 16 bits of an instant for type 1)
  int8_t cShift;        // minutes, low 8 bits
  uint8_t byEndMonth;
  int8_t cEndWeek;
  uint8_t byEndWeekday;
  uint16_t wEndTime;
  int16_t nStdOffset;   // minutes, low 16 bits
};

// Decodes an entry datagram: false when it is shorter than 48 bytes, not
// "KARU" or not an entry (byte 11 not 3).
bool DecodeTZEntryDatagram(const uint8_t* data, size_t length, tstTZEntryView* view);
