// What a KRL clock makes of a 6-byte message: its kind and its fields.
//
// Byte 0 with bits 7-6 = 10 is a time message, with 11 a world-time
// message; the others are told by byte 1: 0x01 no time, 0x03 channel
// state, 0x04 switch command or signal function, 0x06 clock configuration.
// A 0x04 message with byte 0 = 4 or 8 carries signal functions; with byte 0
// = 0 it is a switch command when its first value is a command (128 and
// up), else the first telegram of a signal table (values 1-59 s).
#pragma once

#include <cstdint>

#include "sim/lines/krl_cells.h"

namespace sim {

enum class KrlKind : uint8_t { kTime, kNoTime, kConfig, kWorldTime, kChannelState, kSwitch, kSignal, kUnknown };
constexpr int kKrlKinds = 8;
// "time", "no-time", "config", "world", "channels", "switch", "signal", "unknown".
const char* KrlKindName(KrlKind kind);

struct KrlTime {
  int year = 0;     // 2000 + two digits
  int month = 0;
  int day = 0;
  int weekday = 0;  // 0 Sunday
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
  bool summer = false;
  int function = 0;  // byte 0 bits 5-4: 1 for function 0, 2 for function 1, 0 other
};

struct KrlMessage {
  KrlKind kind = KrlKind::kUnknown;
  KrlTime time;                   // kTime
  uint8_t config[2] = {};         // kConfig: clock and second-hand codes (bytes 2, 3)
  int world_group = 0;            // kWorldTime: g 0-3
  int8_t zones[6] = {};           // and Z0-Z5 in quarter hours
  int channel_half = 0;           // kChannelState: 0 bytes 0-3, 1 bytes 4-7
  uint8_t channel_bytes[4] = {};  // the set's bytes (the inverted ones restored)
  uint8_t pairs[2][2] = {};       // kSwitch, kSignal: (channel as sent, value) x 2
};

KrlMessage InterpretKrlMessage(const uint8_t (&message)[kKrlMessageSize]);

// A channel number as sent (channels above 32 go plus 32) -> 1..64, 0 none.
int KrlChannel(uint8_t sent);

// The local time of a time message as seconds of a UTC-like count
// (POSIX seconds of its fields taken as UTC), plus its hundredths in ns.
int64_t KrlTimeNs(const KrlTime& time);

}  // namespace sim
