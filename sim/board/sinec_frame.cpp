// The SINEC H1 frame of the simulation.
#include "sim/board/sinec_frame.h"

#include <time.h>

#include <cstring>

#include "sim/clock/clock_state.h"

namespace sim {
namespace {

constexpr int64_t kNsPerMs = 1000000;
constexpr int64_t kMsPerS = 1000;

// Stores are big-endian, high byte first, as the frame layout requires.
void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v >> 16);
  Put16(p + 2, v);
}
uint32_t Get16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 8 | p[1]; }
uint32_t Get32(const uint8_t* p) { return Get16(p) << 16 | Get16(p + 2); }

}  // namespace

void BuildSinecFrame(const uint8_t (&source)[6], const SinecTime& time, uint8_t (&frame)[kSinecFrameSize]) {
  std::memset(frame, 0, sizeof frame);
  std::memcpy(frame, kSinecGroupAddress, 6);
  std::memcpy(frame + 6, source, 6);
  Put16(frame + 12, kSinecEtherType);
  uint8_t* p = frame + kSinecHeaderSize;
  p[0] = 'S';
  p[1] = 'H';
  p[2] = 1;
  p[3] = 1;
  Put32(p + 4, time.sequence);
  // The milliseconds field is what is left of ms after the whole seconds. For example, utc_ns
  // 1,500,000,123 gives ms 1500, seconds 1 and field 500; anything below a millisecond is dropped.
  const int64_t ms = FloorDiv(time.utc_ns, kNsPerMs);
  const int64_t seconds = FloorDiv(ms, kMsPerS);
  // The seconds are stored as an unsigned 32-bit value, so they only fit for times from 1970 to
  // 2106.
  Put32(p + 8, static_cast<uint32_t>(seconds));
  Put16(p + 12, static_cast<uint32_t>(ms - seconds * kMsPerS));
  Put16(p + 14, time.interval);
  Put32(p + 16, static_cast<uint32_t>(time.offset));
  Put32(p + 20, static_cast<uint32_t>(time.state_word));
  // The date bytes are local time, that is the UTC seconds plus the signed offset, broken down
  // with gmtime_r so that the host's time zone plays no part. For example, offset 3600 at 23:30
  // UTC gives hour 0 of the next day.
  const time_t local = static_cast<time_t>(seconds + time.offset);
  tm t{};
  // If gmtime_r fails, the date bytes stay zero from the memset.
  if (gmtime_r(&local, &t) != nullptr) {
    Put16(p + 24, static_cast<uint32_t>(t.tm_year + 1900));
    p[26] = static_cast<uint8_t>(t.tm_mon + 1);
    p[27] = static_cast<uint8_t>(t.tm_mday);
    p[28] = static_cast<uint8_t>(t.tm_hour);
    p[29] = static_cast<uint8_t>(t.tm_min);
    p[30] = static_cast<uint8_t>(t.tm_sec);
    p[31] = static_cast<uint8_t>(t.tm_wday);
  }
}

bool ParseSinecFrame(const uint8_t* frame, size_t n, SinecTime* time) {
  // At least header plus payload (46 bytes) must be present; the padding is not required, so n may
  // be less than 60.
  if (n < kSinecHeaderSize + kSinecPayloadSize || std::memcmp(frame, kSinecGroupAddress, 6) != 0 ||
      Get16(frame + 12) != kSinecEtherType) {
    return false;
  }
  const uint8_t* p = frame + kSinecHeaderSize;
  if (p[0] != 'S' || p[1] != 'H' || p[2] != 1 || p[3] != 1) return false;
  time->sequence = Get32(p + 4);
  // The seconds field is unsigned: frames carry times from 1970 to 2106.
  time->utc_ns = (static_cast<int64_t>(Get32(p + 8)) * kMsPerS + Get16(p + 12)) * kNsPerMs;
  // The local date bytes 24-31 are not read back; they follow from the UTC and the offset.
  time->interval = static_cast<uint16_t>(Get16(p + 14));
  time->offset = static_cast<int32_t>(Get32(p + 16));
  time->state_word = static_cast<int32_t>(Get32(p + 20));
  return true;
}

}  // namespace sim
