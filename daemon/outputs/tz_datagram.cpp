// The entry datagram and the request check of the time-zone server.
#include "daemon/outputs/tz_datagram.h"

#include <cstring>

namespace {

// Bytes 0..3 of every entry datagram and request; both builders copy them in, and both readers
// compare them with memcmp.
constexpr uint8_t kMagic[4] = {'K', 'A', 'R', 'U'};
constexpr uint8_t kProtocol = 2;       // byte 5
constexpr uint8_t kEntryLength = 40;   // byte 9 of an entry datagram

// Writes only the low 16 bits of value, high byte first, and drops any higher bits: 0x12345 is
// written as 0x23 0x45.
void Put16(uint8_t* out, uint32_t value) {
  out[0] = static_cast<uint8_t>(value >> 8);
  out[1] = static_cast<uint8_t>(value);
}

// High byte first, whatever the host's byte order: 0x01020304 is written as 01 02 03 04.
void Put32(uint8_t* out, uint32_t value) {
  out[0] = static_cast<uint8_t>(value >> 24);
  out[1] = static_cast<uint8_t>(value >> 16);
  out[2] = static_cast<uint8_t>(value >> 8);
  out[3] = static_cast<uint8_t>(value);
}

// Reverses Put16: the bytes 0x01 0x2C read as 300.
uint16_t Get16(const uint8_t* in) { return static_cast<uint16_t>((in[0] << 8) | in[1]); }

uint32_t Get32(const uint8_t* in) {
  return (static_cast<uint32_t>(in[0]) << 24) | (static_cast<uint32_t>(in[1]) << 16) |
         (static_cast<uint32_t>(in[2]) << 8) | in[3];
}

// The bytes of an address in network order, as they lie in memory.
void PutRaw32(uint8_t* out, uint32_t network_order) { std::memcpy(out, &network_order, 4); }

// Reverses PutRaw32: the bytes are copied unchanged, so the value is back in network order, as it
// was written.
uint32_t GetRaw32(const uint8_t* in) {
  uint32_t value;
  std::memcpy(&value, in, 4);
  return value;
}

// Bytes 34..47: the fields of the season entry in their order, each cut to
// the width it has on the wire.
void PutEntry(const tstSeasonEntry& e, uint8_t* out) {
  // Signed week numbers and the shift are cut to their low byte, so -1 travels as 0xFF, and
  // DecodeTZEntryDatagram restores it through int8_t. A shift outside -128..127 loses its higher
  // bits.
  out[0] = e.byType;
  out[1] = e.byStartMonth;
  out[2] = static_cast<uint8_t>(e.cStartWeek);
  out[3] = e.byStartWeekday;
  Put16(out + 4, e.lStart);
  out[6] = static_cast<uint8_t>(e.lShift);
  out[7] = e.byEndMonth;
  out[8] = static_cast<uint8_t>(e.cEndWeek);
  out[9] = e.byEndWeekday;
  Put16(out + 10, e.lEnd);
  // A negative offset travels as two's complement: -60 minutes is written as 0xFF 0xC4, and the
  // decoder's int16_t cast gives -60 again.
  Put16(out + 12, static_cast<uint32_t>(e.lStdOffset));
}

}  // namespace

void BuildTZEntryDatagram(const tstTZDatagramFields& fields, uint8_t* out) {
  // Every byte not written below stays 0. This covers bytes 4, 6-8, 10, 12-13, 18-19, 28-29 and
  // 32.
  std::memset(out, 0, TZ_DATAGRAM_LEN);
  std::memcpy(out, kMagic, sizeof kMagic);
  out[5] = kProtocol;
  out[9] = kEntryLength;
  out[11] = TZ_KIND_ENTRY;
  // The addresses are already in network order, so their bytes are copied as they are. Put32 would
  // reverse them on a little-endian host.
  PutRaw32(out + TZ_POS_GROUP, fields.lGroupAddr);
  PutRaw32(out + TZ_POS_SERVER, fields.lServerAddr);
  Put32(out + TZ_POS_TIME, fields.lTime);
  Put16(out + TZ_POS_VERSION, fields.wVersion);
  out[TZ_POS_SLOT] = fields.bySlot;
  PutEntry(fields.stEntry, out + TZ_POS_ENTRY);
}

int CheckTZRequest(const uint8_t* data, size_t length) {
  if (data == nullptr || length < TZ_REQUEST_MIN_LEN) return -1;
  if (std::memcmp(data, kMagic, sizeof kMagic) != 0) return -1;
  // Only the low four bits of byte 4 must be zero; the high four bits may hold any value.
  if ((data[4] & 0x0f) != 0 || data[5] != kProtocol || data[10] != 0 || data[11] != TZ_KIND_REQUEST) {
    return -1;
  }
  // A 16-bit read. For example, the bytes 0x00 0x10 give 16, which the range check rejects.
  const int slot = Get16(data + TZ_POS_REQ_SLOT);
  if (slot < 1 || slot > TZ_SLOT_COUNT) return -1;
  return slot;
}

void BuildTZRequest(uint16_t slot, uint8_t* out) {
  // The zero fill leaves bytes 4 and 10 at 0, which CheckTZRequest demands, so a request built
  // here passes that check.
  std::memset(out, 0, TZ_REQUEST_MIN_LEN);
  std::memcpy(out, kMagic, sizeof kMagic);
  out[5] = kProtocol;
  out[11] = TZ_KIND_REQUEST;
  Put16(out + TZ_POS_REQ_SLOT, slot);
}

bool DecodeTZEntryDatagram(const uint8_t* data, size_t length, tstTZEntryView* view) {
  // Only the length, the magic bytes and byte 11 are checked. Unlike CheckTZRequest, the protocol
  // byte and bytes 4 and 10 are not read.
  if (data == nullptr || length < TZ_DATAGRAM_LEN || std::memcmp(data, kMagic, sizeof kMagic) != 0 ||
      data[11] != TZ_KIND_ENTRY) {
    return false;
  }
  const uint8_t* e = data + TZ_POS_ENTRY;
  view->lGroupAddr = GetRaw32(data + TZ_POS_GROUP);
  view->lServerAddr = GetRaw32(data + TZ_POS_SERVER);
  view->lTime = Get32(data + TZ_POS_TIME);
  view->wVersion = Get16(data + TZ_POS_VERSION);
  view->bySlot = data[TZ_POS_SLOT];
  view->byType = e[0];
  view->byStartMonth = e[1];
  view->cStartWeek = static_cast<int8_t>(e[2]);
  view->byStartWeekday = e[3];
  view->wStartTime = Get16(e + 4);
  view->cShift = static_cast<int8_t>(e[6]);
  view->byEndMonth = e[7];
  view->cEndWeek = static_cast<int8_t>(e[8]);
  view->byEndWeekday = e[9];
  view->wEndTime = Get16(e + 10);
  // The 16 bits from the wire are reinterpreted as signed, which restores a negative offset
  // written by PutEntry.
  view->nStdOffset = static_cast<int16_t>(Get16(e + 12));
  return true;
}
