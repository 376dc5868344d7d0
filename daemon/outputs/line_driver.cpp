/*
 * Frames what is exchanged with the clock-line driver: control triples and telegram records are
 * written to the shared device handles, and a fixed-length status record is read back and decoded.
 * Each failed write or read is logged and returns -1.
 */
#include "daemon/outputs/line_driver.h"

#include "daemon/core/device_handles.h"
#include "platform/io.h"
#include "src/orblog/orb_log.h"

namespace {

// Assembles four bytes, least significant first.
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

bool LineError(const tstLineStatus& status, int line) {
  return (status.byErrors & (line == 1 ? 0x1 : 0x2)) != 0;
}

int SendLineControl(uint8_t line, uint8_t command, uint8_t parameter) {
  const uint8_t message[3] = {line, command, parameter};
  // Any nonzero result of the write counts as a failure.
  if (plat::Write(nKRLControlDeviceHandle.load(std::memory_order_relaxed), message, sizeof message) != 0) {
    PrintLogMsg(LOG_TYPE_ERROR, "P_Karuline : I/O-Error @ KRL_CONTROL_DEVICE, operation write");
    return -1;
  }
  return 0;
}

int WriteKRLTelegram(uint8_t line, const uint8_t telegram[KRL_TELE_SIZE]) {
  uint8_t record[KRL_TELE_SIZE];
  record[0] = line;
  // The record is the line number followed by the first KRL_TELE_SIZE − 1 telegram bytes, so it
  // keeps the telegram's total size.
  for (size_t i = 1; i < KRL_TELE_SIZE; ++i) record[i] = telegram[i - 1];
  if (plat::Write(nKRLSignalDeviceHandle.load(std::memory_order_relaxed), record, sizeof record) <
      static_cast<ssize_t>(sizeof record)) {
    PrintLogMsg(LOG_TYPE_ERROR, "P_Karuline : I/O-Error @ KRL_SIGNAL_DEVICE, operation write");
    return -1;
  }
  return 0;
}

tstLineStatus DecodeLineStatus(const uint8_t record[LINE_STATUS_SIZE]) {
  tstLineStatus status;
  status.byBit = record[0];
  status.byErrors = record[1];
  // Bytes 2–5 and 6–9 are little-endian 32-bit values, sign-extended into the 64-bit fields.
  status.lSeconds = static_cast<int32_t>(Le32(record + 2));
  status.lMicros = static_cast<int32_t>(Le32(record + 6));
  return status;
}

int ReadLineStatus(tstLineStatus* status) {
  uint8_t record[LINE_STATUS_SIZE];
  // Only a read of exactly LINE_STATUS_SIZE bytes is decoded; otherwise *status keeps its old
  // contents.
  if (plat::Read(nKRLSignalDeviceHandle.load(std::memory_order_relaxed), record, sizeof record) != LINE_STATUS_SIZE) {
    PrintLogMsg(LOG_TYPE_ERROR, "P_Karuline : I/O-Error @ KRL_SIGNAL_DEVICE, operation read\n");
    return -1;
  }
  *status = DecodeLineStatus(record);
  return 0;
}
