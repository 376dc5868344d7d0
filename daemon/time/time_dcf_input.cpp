/*
 * Reads and writes the board driver's two DCF inputs through the shared device handles: the
 * 32-byte second record is read and decoded, the 8-byte season record is encoded and written, the
 * second counter is fetched by ioctl and published, and the phase comes from the FPGA status and
 * counter registers. WriteReceiverSeason turns a season-table entry into the receiver's record and
 * keeps alarm 8 in step with what it writes. Each call loads the handle again, so a handle opened
 * or closed elsewhere takes effect on the next call.
 */
#include "daemon/time/time_dcf_input.h"

#include <cstdio>

#include "daemon/core/alarms.h"
#include "daemon/core/device_handles.h"
#include "daemon/hw/hw_fpga_regs.h"
#include "daemon/time/time_alarms.h"
#include "daemon/time/time_publish.h"
#include "platform/io.h"
#include "shared_data/data_offsets.h"
#include "src/orb_util/season_table.h"
#include "src/orblog/orb_log.h"

namespace {

// Little-endian assembly: the bytes {0x01, 0x02, 0x00, 0x00} give 0x201 = 513.
uint32_t Word(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// Inverse of Word; a negative value is written as its two's-complement bits, so -3600 becomes the
// bytes F0 F1 FF FF.
void PutWord(uint8_t* bytes, int32_t value) {
  const uint32_t word = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(word >> (8 * i));
}

// Handle 0 means not open (never standard input).
int Handle(eDCFInput input) {
  // The link input uses nDCF1DeviceHandle; any other value, the receiver, uses nDCF2DeviceHandle.
  const auto& handle = input == DCF_INPUT_LINK ? nDCF1DeviceHandle : nDCF2DeviceHandle;
  return handle.load(std::memory_order_relaxed);
}

constexpr int kSecondsPerMinute = 60;

}  // namespace

// Only bytes 0-19, 24 and 28-31 are decoded; bytes 20-23 and 25-27 are ignored.
tstDCFRecord DecodeDCFRecord(const uint8_t (&bytes)[DCF_RECORD_SIZE]) {
  tstDCFRecord record;
  record.lSystemS = Word(bytes);
  record.lSystemUs = Word(bytes + 4);
  record.lReceivedS = Word(bytes + 8);
  record.lReceivedUs = Word(bytes + 12);
  record.lLastGood = Word(bytes + 16);
  record.bySatellites = bytes[24];
  record.lLeap = Word(bytes + 28);
  return record;
}

bool ReadDCFRecord(eDCFInput input, tstDCFRecord* record) {
  const int handle = Handle(input);
  // A closed input fails before any read, and *record is left untouched.
  if (handle <= 0) return false;
  uint8_t bytes[DCF_RECORD_SIZE];
  // Anything other than exactly 32 bytes, whether short or an error, counts as no record, and
  // *record stays unchanged.
  if (plat::Read(handle, bytes, sizeof bytes) != static_cast<ssize_t>(sizeof bytes)) return false;
  *record = DecodeDCFRecord(bytes);
  return true;
}

void WriteDCFSeason(eDCFInput input, int32_t stdOffsetS, int32_t shiftS) {
  uint8_t record[DCF_SEASON_RECORD_SIZE];
  PutWord(record, stdOffsetS);
  PutWord(record + 4, shiftS);
  const int handle = Handle(input);
  // A closed input counts as a write of -1, so it is logged through the same path and shows as
  // 0xFFFFFFFF.
  const ssize_t written = handle > 0 ? plat::Write(handle, record, sizeof record) : -1;
  if (written != static_cast<ssize_t>(sizeof record)) {
    // The enum values 1 and 2 print the device names DCF1 and DCF2.
    PrintLogMsgF(LOG_TYPE_ERROR, "P_Time: DCF%d_IN_DEVICE, operation write error:0x%X", input,
                 static_cast<unsigned>(written));
  }
}

void WriteReceiverSeason(uint8_t season) {
  tstSeasonEntry entry{};
  const bool found = GetSeasonEntry(season, &entry) == 0;
  // Only fixed-date and yearly seasons carry a shift; for other types the shift stays 0 and is not
  // checked for overflow.
  const bool summer = entry.byType == SEASON_TYPE_FIXED_DATES || entry.byType == SEASON_TYPE_YEARLY;
  // A table in place may hold any minutes: a season whose offsets do not
  // fit the record's seconds is no valid season either.
  int32_t stdOffsetS = 0;
  int32_t shiftS = 0;
  // Minutes become seconds, for example a standard offset of 60 gives 3600; from 35791395 minutes
  // on, the product no longer fits an int32_t.
  if (!found || __builtin_mul_overflow(entry.lStdOffset, kSecondsPerMinute, &stdOffsetS) ||
      (summer && __builtin_mul_overflow(entry.lShift, kSecondsPerMinute, &shiftS))) {
    // An invalid season writes the same zero record as UTC and raises alarm 8.
    SetAlarm(stAlarm, ALARM_SOURCE_SEASON);
    WriteDCFSeason(DCF_INPUT_RECEIVER, 0, 0);
    return;
  }
  ClearAlarm(stAlarm, ALARM_SOURCE_SEASON);
  WriteDCFSeason(DCF_INPUT_RECEIVER, stdOffsetS, shiftS);
}

void PollDCFSecondCounter(eDCFInput input) {
  uint32_t counter = 0;
  const int handle = Handle(input);
  // On failure the error is only printed; the published counter keeps its last value.
  if (handle <= 0 || plat::Ioctl(handle, DCF_SECOND_COUNTER_REQUEST, &counter) < 0) {
    std::perror(input == DCF_INPUT_LINK ? "ioctl nDCF1DeviceHandle" : "ioctl nDCF2DeviceHandle");
    return;
  }
  PublishLong(input == DCF_INPUT_LINK ? OFS_TINFO_LINK_SECCNT : OFS_TINFO_DCF_SECCNT, counter);
}

bool ReadDCFPhase(eDCFInput input, int64_t* phaseNs) {
  constexpr int64_t kNsPerPhaseCount = 25;
  const bool link = input == DCF_INPUT_LINK;
  const int status = ReadFPGAStatus();
  // A negative status means the register read failed; the input's own ready bit (SynchIn1 for the
  // link, SynchIn2 for the receiver) must be set.
  if (status < 0 || (status & (link ? kFpgaStatusSynchIn1Ready : kFpgaStatusSynchIn2Ready)) == 0) return false;
  const int64_t count = link ? ReadFPGASynchIn1() : ReadFPGASynchIn2();
  if (count < 0) return false;
  *phaseNs = count * kNsPerPhaseCount;
  return true;
}
