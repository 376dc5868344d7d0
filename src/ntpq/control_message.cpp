// Header fields in network order: LI/VN/mode, R/E/M/opcode, sequence,
// status, association, offset, count.
#include "src/ntpq/control_message.h"

namespace ntpq {
namespace {

void Put16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value >> 8);
  // Big-endian: 0x1234 is written as 0x12 then 0x34.
  at[1] = static_cast<uint8_t>(value & 0xFFu);
}

uint16_t Get16(const uint8_t* at) { return static_cast<uint16_t>((at[0] << 8) | at[1]); }

}  // namespace

void EncodeRequest(uint8_t opcode, uint16_t sequence, uint16_t assoc, uint8_t out[kHeaderLen]) {
  // Version 2 goes in bits 3 to 5 and mode 6 in bits 0 to 2: (2 << 3) | 6 = 0x16.
  out[0] = static_cast<uint8_t>((kRequestVersion << 3) | kModeControl);  // leap indicator 0
  // The R, E and M bits stay zero, which marks a request; the opcode keeps 5 bits.
  out[1] = static_cast<uint8_t>(opcode & 0x1Fu);
  Put16(out + 2, sequence);
  Put16(out + 4, 0);  // status
  Put16(out + 6, assoc);
  Put16(out + 8, 0);   // offset
  Put16(out + 10, 0);  // count: no variable list
}

bool DecodeHeader(const uint8_t* datagram, size_t size, ControlHeader* header) {
  if (size < kHeaderLen) return false;
  // Nothing here checks mode, version or the response bit; only the length is checked.
  header->version = static_cast<uint8_t>((datagram[0] >> 3) & 0x7u);
  header->mode = static_cast<uint8_t>(datagram[0] & 0x7u);
  header->response = (datagram[1] & 0x80u) != 0;
  header->error = (datagram[1] & 0x40u) != 0;
  header->more = (datagram[1] & 0x20u) != 0;
  header->opcode = static_cast<uint8_t>(datagram[1] & 0x1Fu);
  header->sequence = Get16(datagram + 2);
  header->status = Get16(datagram + 4);
  header->assoc = Get16(datagram + 6);
  header->offset = Get16(datagram + 8);
  header->count = Get16(datagram + 10);
  return true;
}

}  // namespace ntpq
