// The status telegram of the redundant pair: layout, reading, own values.
#include "daemon/services/state_tele.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>

#include "daemon/core/alarms.h"
#include "daemon/core/daemon_state.h"
#include "daemon/time/time_shared.h"
#include "shared_data/config_data.h"
#include "shared_data/data_offsets.h"
#include "src/orb_util/network_status.h"

namespace {

// Most significant byte first: 0x12345678 goes out as 12 34 56 78, whatever the host's byte order.
void PutBig32(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value >> 24);
  at[1] = static_cast<uint8_t>(value >> 16);
  at[2] = static_cast<uint8_t>(value >> 8);
  at[3] = static_cast<uint8_t>(value);
}

// Inverse of PutBig32; each byte is widened to 32 bits before shifting, so the shift by 24 stays
// in unsigned arithmetic.
uint32_t GetBig32(const uint8_t* at) {
  return (static_cast<uint32_t>(at[0]) << 24) | (static_cast<uint32_t>(at[1]) << 16) |
         (static_cast<uint32_t>(at[2]) << 8) | at[3];
}

// The address travels with its dotted octets reversed: the fourth octet in
// the first byte. In network order the first octet is the first byte in
// memory, so the four bytes are written backwards.
void PutAddress(uint8_t* at, uint32_t address) {
  uint8_t octets[4];
  std::memcpy(octets, &address, sizeof octets);
  for (size_t i = 0; i < 4; ++i) at[i] = octets[3 - i];
}

// Reverses PutAddress: the received bytes 20, 1, 168, 192 give back the network-order address of
// 192.168.1.20.
uint32_t GetAddress(const uint8_t* at) {
  uint8_t octets[4];
  for (size_t i = 0; i < 4; ++i) octets[i] = at[3 - i];
  uint32_t address;
  std::memcpy(&address, octets, sizeof address);
  return address;
}

// Bytes up to and including the two-byte type field: 4.
constexpr size_t kTypeOnlyLen = TELE_POS_TYPE + 2;

}  // namespace

void BuildStatusTele(uint8_t* buffer, const tstStatusFields& fields) {
  // Zeroing first leaves the unused byte 17 and bytes 33 to 45 at zero.
  std::memset(buffer, 0, STATUS_TELE_LEN);
  buffer[TELE_POS_START] = STATUS_TELE_START;
  buffer[TELE_POS_LEN] = static_cast<uint8_t>(STATUS_TELE_LEN);
  buffer[TELE_POS_TYPE] = static_cast<uint8_t>(STATUS_TELE_TYPE >> 8);
  buffer[TELE_POS_TYPE + 1] = static_cast<uint8_t>(STATUS_TELE_TYPE);
  PutBig32(buffer + TELE_POS_STATE, fields.lORBState);
  std::memcpy(buffer + TELE_POS_ALARMS, fields.abyAlarms, sizeof fields.abyAlarms);
  buffer[TELE_POS_STRATUM] = fields.byStratum;
  PutBig32(buffer + TELE_POS_MASTER_SINCE, fields.lMasterSince);
  PutAddress(buffer + TELE_POS_ADDRESS, fields.lAddress);
  std::memcpy(buffer + TELE_POS_MAC, fields.abyMac, STATUS_TELE_MAC_LEN);
  buffer[TELE_POS_SOURCE] = fields.bySource;
}

int ParseStatusTele(const uint8_t* payload, size_t length, uint16_t* type, tstStatusFields* fields) {
  // A payload too short for its type field is dropped without touching *type.
  if (length < kTypeOnlyLen) return 0;
  *type = static_cast<uint16_t>((payload[TELE_POS_TYPE] << 8) | payload[TELE_POS_TYPE + 1]);
  // A telegram of any other type counts as read, with *fields untouched; the caller decides by
  // *type.
  if (*type != STATUS_TELE_TYPE) return 1;
  if (length < STATUS_TELE_LEN) return 0;
  fields->lORBState = GetBig32(payload + TELE_POS_STATE);
  std::memcpy(fields->abyAlarms, payload + TELE_POS_ALARMS, sizeof fields->abyAlarms);
  fields->byStratum = payload[TELE_POS_STRATUM];
  fields->lMasterSince = GetBig32(payload + TELE_POS_MASTER_SINCE);
  fields->lAddress = GetAddress(payload + TELE_POS_ADDRESS);
  std::memcpy(fields->abyMac, payload + TELE_POS_MAC, STATUS_TELE_MAC_LEN);
  fields->bySource = payload[TELE_POS_SOURCE];
  return 1;
}

void StatusAddressText(uint32_t address, char* text, size_t size) {
  in_addr in{};
  in.s_addr = address;
  // When inet_ntop fails, for example for a buffer under 16 bytes, the text becomes empty instead
  // of keeping what it held.
  if (inet_ntop(AF_INET, &in, text, static_cast<socklen_t>(size)) == nullptr && size > 0) text[0] = '\0';
}

void PrepStatusTele(uint8_t* buffer, uint32_t masterSince) {
  tstStatusFields fields;
  fields.lORBState = lORBState.load(std::memory_order_relaxed);
  CopyAlarmBits(stAlarm, fields.abyAlarms);
  fields.byStratum = byStratumORB.load(std::memory_order_relaxed);
  fields.lMasterSince = masterSince;
  GetIPasNbr("eth0", &fields.lAddress);
  GetMACasNbr("eth0", fields.abyMac);
  // Without the Shared data area bySource keeps its default 0.
  if (poConfigData != nullptr) poConfigData->GetConfigByte(OFS_TINFO_SOURCETYPE, &fields.bySource);
  BuildStatusTele(buffer, fields);
}
