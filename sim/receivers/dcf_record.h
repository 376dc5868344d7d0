// The 32-byte record a DCF input delivers per telegram, and the 8-byte
// season record the programs write to the input (both little-endian):
//   0  system seconds    device time at the start of the received second
//   4  system µs
//   8  received UTC seconds
//  12  received µs
//  16  time of the last good telegram (UTC seconds)
//  20  reserved
//  24  number of satellites (8 bits, GPS)
//  28  leap announcement (1 = a leap second is announced)
#pragma once

#include <cstdint>

#include "sim/board/driver_devices.h"

namespace sim {

struct DcfRecordFields {
  int64_t system_ns = 0;  // device time at which the second's mark arrived
  int64_t received_utc_s = 0;
  int32_t received_us = 0;
  int64_t last_good_s = 0;
  uint8_t satellites = 0;
  uint32_t leap = 0;
};

void EncodeDcfRecord(const DcfRecordFields& fields, uint8_t (&record)[kDcfRecordSize]);
DcfRecordFields DecodeDcfRecord(const uint8_t (&record)[kDcfRecordSize]);

// The season the receiver's local time follows: standard offset and
// daylight-saving shift in seconds.
struct SeasonRecord {
  int32_t standard_s = 0;
  int32_t shift_s = 0;
};
SeasonRecord DecodeSeasonRecord(const uint8_t (&record)[kSeasonRecordSize]);
// The season record last written to an input (1 or 2).
SeasonRecord WrittenSeason(const Board& board, int input);

}  // namespace sim
