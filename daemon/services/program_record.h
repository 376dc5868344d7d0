// Writing the records of a switching program file (program_file.h): the
// tools that make program files and the tests use it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One record: ':' n address (high first) type data[n] checksum CR LF, the
// checksum making the bytes from n through it sum to 0 modulo 256. At most
// 255 data bytes.
std::string EncodeProgRecord(uint8_t type, uint16_t address, const std::vector<uint8_t>& data);
