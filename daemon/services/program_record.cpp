// Writing the records of a switching program file.
#include "daemon/services/program_record.h"

std::string EncodeProgRecord(uint8_t type, uint16_t address, const std::vector<uint8_t>& data) {
  // The length is cut to 8 bits, so data must hold at most 255 bytes for the record to carry all
  // of it.
  const uint8_t length = static_cast<uint8_t>(data.size());
  const uint8_t head[] = {length, static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address & 0xFF), type};
  std::string out(1, ':');
  uint8_t sum = 0;
  for (uint8_t b : head) {
    out += static_cast<char>(b);
    sum = static_cast<uint8_t>(sum + b);
  }
  for (size_t i = 0; i < length; ++i) {
    out += static_cast<char>(data[i]);
    sum = static_cast<uint8_t>(sum + data[i]);
  }
  // The two's complement of the running sum: a sum of 0x37 gives 0xC9, and a sum of 0 gives 0x100,
  // which is cut to 0.
  out += static_cast<char>(static_cast<uint8_t>(0x100 - sum));
  out += "\r\n";
  return out;
}
