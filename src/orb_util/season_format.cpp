// Conversion between the 62-byte records of the season files and table entries.
#include "src/orb_util/season_format.h"

#include <cstring>

namespace {

// Field positions inside a record.
constexpr size_t POS_SHIFT = 0;
// Bytes 0 and 4 hold shift and standard offset, 8 and 12 the fixed instants, 16 and 22 the two
// 6-byte yearly rules, 28 the type and 31 on the name.
constexpr size_t POS_STD_OFFSET = 4;
constexpr size_t POS_START_INSTANT = 8;
constexpr size_t POS_END_INSTANT = 12;
constexpr size_t POS_START_RULE = 16;  // month, week, weekday, reserved, time (16 bits)
constexpr size_t POS_END_RULE = 22;
constexpr size_t POS_TYPE = 28;
constexpr size_t POS_NAME = 31;
// Byte 3 of a rule is reserved; the time of day takes bytes 4 and 5.
constexpr size_t RULE_TIME = 4;        // time of day inside a rule

uint32_t Get32(const uint8_t* p) {
  // Little-endian: bytes 01 02 03 04 give 0x04030201.
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
// The bytes are combined as int and then cut to 16 bits.
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

void Put32(uint8_t* p, uint32_t v) {
  // Writes the lowest byte first, the inverse of Get32.
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

// The version is a little-endian 16-bit number at SEASON_HEADER_VERSION_POS of the header.
uint16_t SeasonHeaderVersion(const uint8_t* header) { return Get16(header + SEASON_HEADER_VERSION_POS); }

void SetSeasonHeaderVersion(uint8_t* header, uint16_t version) { Put16(header + SEASON_HEADER_VERSION_POS, version); }

void DecodeSeasonRecord(const uint8_t* record, tstSeasonTableEntry* entry) {
  // Zeroing first leaves every field the type does not use at 0, and fills the rest of the name
  // with NULs.
  std::memset(entry, 0, sizeof(*entry));
  tstSeasonEntry& e = entry->stEntry;
  e.byType = record[POS_TYPE];
  const char* name = reinterpret_cast<const char*>(record + POS_NAME);
  // Copies at most SEASON_NAME_LEN bytes and stops at the first NUL in the record.
  std::memcpy(entry->szName, name, strnlen(name, SEASON_NAME_LEN));  // the rest stays NUL
  // The entry's own name gets the first SEASON_ENTRY_NAME_LEN bytes of the long name.
  std::memcpy(e.szName, entry->szName, SEASON_ENTRY_NAME_LEN);

  switch (e.byType) {
    case SEASON_TYPE_FIXED_DATES:
      e.lStart = Get32(record + POS_START_INSTANT);
      e.lEnd = Get32(record + POS_END_INSTANT);
      // Signed values are stored as their 32-bit pattern: bytes C4 FF FF FF read back as -60.
      e.lShift = static_cast<int32_t>(Get32(record + POS_SHIFT));
      e.lStdOffset = static_cast<int32_t>(Get32(record + POS_STD_OFFSET));
      break;
    case SEASON_TYPE_YEARLY: {
      const uint8_t* s = record + POS_START_RULE;
      const uint8_t* n = record + POS_END_RULE;
      e.byStartMonth = s[0];
      // The week is a signed byte, so 0xFF reads as -1.
      e.cStartWeek = static_cast<int8_t>(s[1]);
      e.byStartWeekday = s[2];
      // A rule's time is 16 bits, widened into lStart and lEnd.
      e.lStart = Get16(s + RULE_TIME);
      e.lShift = static_cast<int32_t>(Get32(record + POS_SHIFT));
      e.byEndMonth = n[0];
      e.cEndWeek = static_cast<int8_t>(n[1]);
      e.byEndWeekday = n[2];
      e.lEnd = Get16(n + RULE_TIME);
      e.lStdOffset = static_cast<int32_t>(Get32(record + POS_STD_OFFSET));
      break;
    }
    case SEASON_TYPE_NO_DST:
      e.lStdOffset = static_cast<int32_t>(Get32(record + POS_STD_OFFSET));
      break;
    // Empty and unknown types keep only type and name.
    default:
      break;
  }
}

void EncodeSeasonRecord(const tstSeasonTableEntry& entry, uint8_t* record) {
  // Clearing first makes unused fields and reserved bytes zero, so the record depends only on the
  // fields the type uses.
  std::memset(record, 0, SEASON_RECORD_SIZE);
  const tstSeasonEntry& e = entry.stEntry;
  record[POS_TYPE] = e.byType;
  // At most SEASON_NAME_LEN bytes of the name are copied; the rest of the name area stays zero.
  std::memcpy(record + POS_NAME, entry.szName, strnlen(entry.szName, SEASON_NAME_LEN));

  switch (e.byType) {
    case SEASON_TYPE_FIXED_DATES:
      Put32(record + POS_START_INSTANT, e.lStart);
      Put32(record + POS_END_INSTANT, e.lEnd);
      Put32(record + POS_SHIFT, static_cast<uint32_t>(e.lShift));
      Put32(record + POS_STD_OFFSET, static_cast<uint32_t>(e.lStdOffset));
      break;
    case SEASON_TYPE_YEARLY: {
      uint8_t* s = record + POS_START_RULE;
      uint8_t* n = record + POS_END_RULE;
      s[0] = e.byStartMonth;
      s[1] = static_cast<uint8_t>(e.cStartWeek);
      s[2] = e.byStartWeekday;
      // Only the low 16 bits of the time are kept, so 70000 would be stored as 4464.
      Put16(s + RULE_TIME, static_cast<uint16_t>(e.lStart));
      n[0] = e.byEndMonth;
      n[1] = static_cast<uint8_t>(e.cEndWeek);
      n[2] = e.byEndWeekday;
      Put16(n + RULE_TIME, static_cast<uint16_t>(e.lEnd));
      Put32(record + POS_SHIFT, static_cast<uint32_t>(e.lShift));
      Put32(record + POS_STD_OFFSET, static_cast<uint32_t>(e.lStdOffset));
      break;
    }
    case SEASON_TYPE_NO_DST:
      Put32(record + POS_STD_OFFSET, static_cast<uint32_t>(e.lStdOffset));
      break;
    default:
      break;
  }
}
