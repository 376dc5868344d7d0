// The status telegram the two devices of a redundant pair exchange every
// 10 s: a 46-byte payload that the serial and LAN frames carry
// (state_frames.h). Building and reading it are functions of their inputs;
// PrepStatusTele gathers this device's own values.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t STATUS_TELE_LEN = 46;     // payload length
constexpr uint8_t STATUS_TELE_START = 0xFF;
constexpr uint16_t STATUS_TELE_TYPE = 1;   // the only telegram type there is
constexpr size_t STATUS_TELE_MAC_LEN = 6;

// Byte positions in the payload.
constexpr size_t TELE_POS_START = 0;
constexpr size_t TELE_POS_LEN = 1;
constexpr size_t TELE_POS_TYPE = 2;        // 2 bytes, big-endian
constexpr size_t TELE_POS_STATE = 4;       // lORBState, 4 bytes big-endian
constexpr size_t TELE_POS_ALARMS = 8;      // the 8 alarm bytes
constexpr size_t TELE_POS_STRATUM = 16;
constexpr size_t TELE_POS_MASTER_SINCE = 18;  // 4 bytes big-endian
constexpr size_t TELE_POS_ADDRESS = 22;    // IPv4, last octet first
constexpr size_t TELE_POS_MAC = 26;        // 6 bytes
constexpr size_t TELE_POS_SOURCE = 32;

// What a device tells its partner.
struct tstStatusFields {
  uint32_t lORBState = 0;
  uint8_t abyAlarms[8] = {};
  uint8_t byStratum = 0;
  uint32_t lMasterSince = 0;  // Unix seconds at which it last became master
  uint32_t lAddress = 0;      // IPv4 address of "eth0" in network order
  uint8_t abyMac[STATUS_TELE_MAC_LEN] = {};
  uint8_t bySource = 0;       // source code of its time (OFS_TINFO_SOURCETYPE)
};

// Writes the 46-byte payload of the fields into buffer (room for
// STATUS_TELE_LEN bytes).
void BuildStatusTele(uint8_t* buffer, const tstStatusFields& fields);

// Reads a received payload of `length` bytes. 1 with *type and, for a
// telegram of type 1 at least STATUS_TELE_LEN long, *fields filled; 0 when
// the payload is too short to hold what is read from it (fields untouched,
// the telegram is dropped).
int ParseStatusTele(const uint8_t* payload, size_t length, uint16_t* type, tstStatusFields* fields);

// The partner's address of a telegram as "a.b.c.d" (text of 16 bytes).
void StatusAddressText(uint32_t address, char* text, size_t size);

// This device's telegram: its lORBState, alarms, stratum, the given
// master-since time, the address and MAC of "eth0" and the source code
// published in the Shared data area (0 without the area).
void PrepStatusTele(uint8_t* buffer, uint32_t masterSince);
