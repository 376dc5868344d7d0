// Fuzz target of the 32-byte record of a DCF input: arbitrary bytes as the
// driver's record, decoded as the time thread decodes a read.
#include <cstdint>
#include <cstring>

#include "daemon/time/time_dcf_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size != DCF_RECORD_SIZE) return -1;  // the driver hands out whole records only
  uint8_t bytes[DCF_RECORD_SIZE];
  std::memcpy(bytes, data, sizeof bytes);
  const tstDCFRecord record = DecodeDCFRecord(bytes);
  volatile uint32_t sink = record.lReceivedS ^ record.lLeap ^ record.bySatellites;
  (void)sink;
  return 0;
}
