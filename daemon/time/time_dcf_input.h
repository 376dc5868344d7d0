// The two DCF inputs of the board's driver: "DCF1_IN_DEVICE" (the partner's
// signal on the redundancy link) and "DCF2_IN_DEVICE" (the receiver). A read
// gives the 32-byte record of the last received second, a write the 8-byte
// season record of the local time the input's telegrams follow, ioctl
// request 1 the input's second counter.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t DCF_RECORD_SIZE = 32;
constexpr size_t DCF_SEASON_RECORD_SIZE = 8;
constexpr unsigned long DCF_SECOND_COUNTER_REQUEST = 1;

// One received second. The integers are little-endian in the record.
struct tstDCFRecord {
  uint32_t lSystemS = 0;     // system time at the start of the received second
  uint32_t lSystemUs = 0;
  uint32_t lReceivedS = 0;   // the received UTC time of that second
  uint32_t lReceivedUs = 0;
  uint32_t lLastGood = 0;    // time of the last good telegram
  uint8_t bySatellites = 0;  // GPS: satellites in use
  uint32_t lLeap = 0;        // 1 = a leap second is announced
};

enum eDCFInput { DCF_INPUT_LINK = 1, DCF_INPUT_RECEIVER = 2 };

// The FPGA's phase of the input's second pulse (its count x 25 ns) when the
// input's ready bit is set; false when no measurement is there.
bool ReadDCFPhase(eDCFInput input, int64_t* phaseNs);

// The minute's telegram of an input is read in second 1 of the minute; the
// other seconds give the phase only.
inline bool IsTelegramSecond(int64_t second) { return second % 60 == 1; }

tstDCFRecord DecodeDCFRecord(const uint8_t (&bytes)[DCF_RECORD_SIZE]);

// Reads the input's record; false when the input is not open or no new
// telegram is there (a read of fewer than 32 bytes).
bool ReadDCFRecord(eDCFInput input, tstDCFRecord* record);

// Writes a season record (standard offset and daylight-saving shift in
// seconds); a short write is logged as "P_Time: DCF<n>_IN_DEVICE, operation
// write error:0x%X".
void WriteDCFSeason(eDCFInput input, int32_t stdOffsetS, int32_t shiftS);

// The season record of the receiver for the source season: its standard
// offset and shift, and alarm 8 cleared; zeros and alarm 8 raised when the
// season is not valid (an empty slot, or offsets of more seconds than 32
// bits hold).
void WriteReceiverSeason(uint8_t season);

// Polls the input's second counter into OFS_TINFO_LINK_SECCNT or
// OFS_TINFO_DCF_SECCNT; a failed call is reported with perror.
void PollDCFSecondCounter(eDCFInput input);
