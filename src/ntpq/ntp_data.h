// The NTP daemon's state as the status query reads it: the system
// variables and up to six associations, the system peer first. The layout
// is fixed (520 bytes, 32-bit fields) and the same on every build.
#pragma once

#include <cstddef>
#include <cstdint>

// Selection codes of an association entry.
enum : int32_t {
  NTP_SEL_NONE = 0,         // entry unused
  NTP_SEL_SYSPEER = 1,      // '*'
  NTP_SEL_CANDIDATE = 2,    // '+'
  NTP_SEL_REJECTED = 3,     // ' '
  NTP_SEL_BACKUP = 4,       // '#'
  NTP_SEL_FALSETICKER = 5,  // 'x'
};

constexpr int NTP_MAX_ASSOC = 6;
constexpr int NTP_VERSION_LEN = 44;

// One association (76 bytes; the first 32 used).
struct tstNTPAssoc {
  int32_t lSelection;  // NTP_SEL_...
  int32_t lOffsetUs;   // "offset", microseconds, signed
  int32_t lJitterUs;   // "jitter", microseconds
  int32_t lReach;      // "reach"
  int32_t lDelayUs;    // "delay", microseconds, signed
  int32_t lStratum;    // "stratum", at most 16 (16 until read)
  uint32_t ulSrcAdr;   // "srcadr", IPv4 address in network order
  uint32_t ulRefId;    // "refid", IPv4 address in network order, all ones if not an address
  uint8_t abyUnused[44];
};

struct tstNTPData {
  int32_t lValid;      // 1 once the system variables were read
  int32_t lFrequency;  // system "frequency", ppm x 1000
  int32_t lStability;  // system "stability" x 1000
  int32_t lStratum;    // system "stratum", at most 16
  char szVersion[NTP_VERSION_LEN];  // "version" from its seventh character, NUL-terminated (at most 40 characters)
  tstNTPAssoc astAssoc[NTP_MAX_ASSOC];  // [0] the system peer
  uint8_t byLeap;      // system "leap"
  uint8_t abyPad[3];
};

static_assert(sizeof(tstNTPAssoc) == 76, "association entry is 76 bytes");
static_assert(offsetof(tstNTPData, szVersion) == 16, "version at byte 16");
static_assert(offsetof(tstNTPData, astAssoc) == 60, "associations at byte 60");
static_assert(offsetof(tstNTPData, byLeap) == 516, "leap at byte 516");
static_assert(sizeof(tstNTPData) == 520, "NTP data record is 520 bytes");

// Asks the NTP daemon at 127.0.0.1, port "ntp", with NTP control messages
// (mode 6) for its system variables and every association. Clears *data
// first. Returns 1 when the system variables and every association could
// be read, else 0 (the record then holds what was read so far; lValid tells
// whether the system part is there).
int GetNTPData(tstNTPData* data);
