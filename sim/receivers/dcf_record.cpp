// The DCF input record and the season record.
#include "sim/receivers/dcf_record.h"

#include "sim/board/board_state.h"
#include "sim/clock/clock_state.h"

namespace sim {

namespace {

// Writes the least significant byte first, as the record's little-endian layout needs: 0x01020304
// is stored as 04 03 02 01.
void Put32(uint8_t* p, uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

void EncodeDcfRecord(const DcfRecordFields& fields, uint8_t (&record)[kDcfRecordSize]) {
  // FloorDiv keeps the microsecond part non-negative before 1970: -1.5 s gives -2 s and 500000 µs,
  // where truncation would give -1 s and -500000 µs.
  const int64_t system_s = FloorDiv(fields.system_ns, kNsPerSec);
  const int64_t system_us = (fields.system_ns - system_s * kNsPerSec) / 1000;
  // Zeroing first leaves the reserved bytes 20..23 and bytes 25..27 at zero, since nothing below
  // writes them.
  for (uint8_t& byte : record) byte = 0;
  // Only the low 32 bits of each number are stored.
  Put32(record + 0, static_cast<uint32_t>(system_s));
  Put32(record + 4, static_cast<uint32_t>(system_us));
  Put32(record + 8, static_cast<uint32_t>(fields.received_utc_s));
  Put32(record + 12, static_cast<uint32_t>(fields.received_us));
  Put32(record + 16, static_cast<uint32_t>(fields.last_good_s));
  record[24] = fields.satellites;
  Put32(record + 28, fields.leap);
}

DcfRecordFields DecodeDcfRecord(const uint8_t (&record)[kDcfRecordSize]) {
  DcfRecordFields fields;
  // Seconds as unsigned 32-bit numbers (good to 2106), like the driver's.
  fields.system_ns = static_cast<int64_t>(Get32(record + 0)) * kNsPerSec +
                     static_cast<int64_t>(Get32(record + 4)) * 1000;
  fields.received_utc_s = static_cast<int64_t>(Get32(record + 8));
  // Read back as signed, so a negative microsecond value written by EncodeDcfRecord comes back
  // unchanged.
  fields.received_us = static_cast<int32_t>(Get32(record + 12));
  fields.last_good_s = static_cast<int64_t>(Get32(record + 16));
  fields.satellites = record[24];
  fields.leap = Get32(record + 28);
  return fields;
}

SeasonRecord DecodeSeasonRecord(const uint8_t (&record)[kSeasonRecordSize]) {
  SeasonRecord season;
  // Both offsets are read as signed 32-bit values, standard offset in bytes 0..3 and shift in
  // bytes 4..7.
  season.standard_s = static_cast<int32_t>(Get32(record));
  season.shift_s = static_cast<int32_t>(Get32(record + 4));
  return season;
}

SeasonRecord WrittenSeason(const Board& board, int input) {
  return DecodeSeasonRecord(ReadState<DcfInputState>(board, DcfStateFile(input)).season);
}

}  // namespace sim
