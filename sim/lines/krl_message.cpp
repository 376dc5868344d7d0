/*
 * Decodes a 6-byte KRL message. Time and world-time messages are told by the top bits of byte 0
 * and unpacked field by field. Others are told by the tag in byte 1 together with checks on byte
 * 0, and any that fails them stays kUnknown. KrlChannel and KrlTimeNs turn the fields into channel
 * numbers and nanoseconds.
 */
#include "sim/lines/krl_message.h"

#include "sim/clock/clock_state.h"
#include "sim/receivers/civil_time.h"

namespace sim {
namespace {

constexpr uint8_t kNoTimeTag = 0x01;
constexpr uint8_t kChannelStateTag = 0x03;
constexpr uint8_t kCommandTag = 0x04;
constexpr uint8_t kConfigTag = 0x06;
constexpr uint8_t kFirstCommandValue = 128;
constexpr int kZoneBits = 7;

KrlTime ReadTime(const uint8_t (&m)[kKrlMessageSize]) {
  KrlTime t;
  t.function = (m[0] >> 4) & 0x3;
  t.summer = (m[0] & 0x08) != 0;
  // The year is 7 bits, the low 3 of byte 0 and the high 4 of byte 1, giving 2000-2127.
  t.year = 2000 + ((m[0] & 0x07) << 4 | m[1] >> 4);
  t.month = m[1] & 0x0F;
  t.day = m[2] >> 3;
  t.weekday = m[2] & 0x07;
  // 10 bits of minutes, 7 from byte 3 and 3 from byte 4; bit 7 of byte 3 adds 12 h. For example, f
  // = 90 with that bit set gives 13:30.
  const int f = (m[3] & 0x7F) << 3 | m[4] >> 5;
  t.hour = f / 60 + ((m[3] & 0x80) ? 12 : 0);
  t.minute = f % 60;
  // Six bits of seconds: the low 5 of byte 4 and the top bit of byte 5. The low 7 bits of byte 5
  // are the hundredths.
  t.second = (m[4] & 0x1F) << 1 | m[5] >> 7;
  t.hundredths = m[5] & 0x7F;
  return t;
}

// Six 7-bit two's-complement values, most significant bit first, from bit 1
// of byte 0 on.
void ReadZones(const uint8_t (&m)[kKrlMessageSize], int8_t (&zones)[6]) {
  // Starts at bit 6 in most-significant-first numbering; six zones of 7 bits end at bit 47.
  int bit = 8 - 2;  // cell index in the 48 bits of the message
  for (int8_t& zone : zones) {
    int value = 0;
    for (int i = 0; i < kZoneBits; ++i, ++bit) {
      value = value << 1 | ((m[bit / 8] >> (7 - bit % 8)) & 1);
    }
    // This is 7-bit two's complement: 127 gives -1 and 64 gives -64.
    zone = static_cast<int8_t>(value >= 64 ? value - 128 : value);
  }
}

}  // namespace

const char* KrlKindName(KrlKind kind) {
  static const char* const kNames[kKrlKinds] = {"time",     "no-time", "config", "world",
                                                 "channels", "switch",  "signal", "unknown"};
  return kNames[static_cast<int>(kind)];
}

KrlMessage InterpretKrlMessage(const uint8_t (&m)[kKrlMessageSize]) {
  KrlMessage msg;
  if ((m[0] & 0xC0) == 0x80) {
    msg.kind = KrlKind::kTime;
    msg.time = ReadTime(m);
    return msg;
  }
  // Mask 0xCC requires bits 7-6 = 11 and bits 3-2 = 01; bits 5-4 give the group.
  if ((m[0] & 0xCC) == 0xC4) {
    msg.kind = KrlKind::kWorldTime;
    msg.world_group = (m[0] >> 4) & 0x3;
    ReadZones(m, msg.zones);
    return msg;
  }
  switch (m[1]) {
    case kNoTimeTag:
      if (m[0] == 0) msg.kind = KrlKind::kNoTime;
      break;
    case kConfigTag:
      if (m[0] == 0) {
        msg.kind = KrlKind::kConfig;
        msg.config[0] = m[2];
        msg.config[1] = m[3];
      }
      break;
    case kChannelStateTag:
      // Bit 1 must be clear and bits 7-2 at most 2; bit 0 picks the half.
      if ((m[0] & 0x02) == 0 && (m[0] >> 2) <= 2) {
        msg.kind = KrlKind::kChannelState;
        msg.channel_half = m[0] & 1;
        msg.channel_bytes[0] = m[2];
        // Bytes 3 and 5 are sent inverted and are restored here.
        msg.channel_bytes[1] = static_cast<uint8_t>(~m[3]);
        msg.channel_bytes[2] = m[4];
        msg.channel_bytes[3] = static_cast<uint8_t>(~m[5]);
      }
      break;
    case kCommandTag:
      if (m[0] == 0 && m[3] >= kFirstCommandValue) {
        msg.kind = KrlKind::kSwitch;
      } else if (m[0] == 0 || m[0] == 4 || m[0] == 8) {
        msg.kind = KrlKind::kSignal;
      }
      // The pairs are filled even when byte 0 leaves the kind kUnknown.
      msg.pairs[0][0] = m[2];
      msg.pairs[0][1] = m[3];
      msg.pairs[1][0] = m[4];
      msg.pairs[1][1] = m[5];
      break;
    default:
      break;
  }
  return msg;
}

int KrlChannel(uint8_t sent) {
  if (sent == 0) return 0;
  // 1 to 32 stand as they are and 65 to 96 become 33 to 64; 33 to 64 and values above 96 give 0.
  if (sent <= 32) return sent;
  if (sent > 64 && sent <= 96) return sent - 32;
  return 0;
}

int64_t KrlTimeNs(const KrlTime& time) {
  // Each hundredth is 10,000,000 ns.
  return UtcSecondsOf(time.year, time.month, time.day, time.hour, time.minute, time.second) * kNsPerSec +
         int64_t{time.hundredths} * 10000000;
}

}  // namespace sim
